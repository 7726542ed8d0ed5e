# Input folders of the benchmarks, each a ./Protol under bench/work/WORKLOAD
# (made once, then reused). Sourced by compare.sh and instructions.sh, with
# $root set to the repository.
#
#   corpus     every .proto of ../shared/corpus, names made unique
#   linkable   the corpus files protoc compiles together in one run
#   synthetic  2,000 self-contained schemas of about 20 KB
#   dense      one 100 MB schema of small declarations only: per message one
#              comment line, 20 int32 fields, then a two-value enum
#   dense1m    the same, 1 MB
#   rerun      the corpus over an earlier run's output, one schema in a hundred
#              edited (an enum added at its end) since that run
work=$root/bench/work
corpus=$root/../shared/corpus

# Makes the folder of one workload unless it is there.
prepare_workload() {
  local make=(python3 "$root/bench/make_workload.py")
  mkdir -p "$work"
  case $1 in
    corpus)
      [ -d "$work/corpus/Protol" ] || "${make[@]}" corpus "$corpus" "$work/corpus/Protol" ;;
    linkable)
      if [ ! -d "$work/linkable/Protol" ]; then
        [ -f "$work/linkable.txt" ] || "${make[@]}" linkable "$corpus" "$work/linkable.txt"
        "${make[@]}" corpus "$corpus" "$work/linkable/Protol" --linkable "$work/linkable.txt"
      fi ;;
    synthetic)
      [ -d "$work/synthetic/Protol" ] || "${make[@]}" synthetic "$work/synthetic/Protol" --files 2000 --size 20000 ;;
    dense)
      [ -f "$work/dense/Protol/dense.proto" ] || "${make[@]}" dense "$work/dense/Protol" ;;
    dense1m)
      [ -f "$work/dense1m/Protol/dense.proto" ] || "${make[@]}" dense "$work/dense1m/Protol" --size $((1 << 20)) ;;
    rerun)
      if [ ! -d "$work/rerun/Protol" ]; then
        prepare_workload corpus
        rm -rf "$work/rerun"
        mkdir -p "$work/rerun"
        cp -r "$work/corpus/Protol" "$work/rerun/Protol.new"
        (cd "$work/rerun/Protol.new" && ls | LC_ALL=C sort | awk 'NR % 100 == 1') >"$work/rerun/edited.txt"
        while IFS= read -r f; do
          printf '\nenum RerunEdited {\n  RERUN_EDITED = 0;\n}\n' >>"$work/rerun/Protol.new/$f"
        done <"$work/rerun/edited.txt"
        mv "$work/rerun/Protol.new" "$work/rerun/Protol"
      fi ;;
    *)
      echo "unknown workload: $1" >&2
      return 1 ;;
  esac
}


# The earlier run's output of the rerun workload, made by the programs in
# BIN_DIR over the schemas before the edit: rerun/earlier/<output folder> in
# full, and rerun/stale/<output folder> with the outputs of the edited schemas
# alone, which a run replaces and which are put back before the next.
#   prepare_rerun_outputs BIN_DIR
prepare_rerun_outputs() {
  local bin=$1 p o
  rm -rf "$work/rerun/earlier" "$work/rerun/stale"
  for p in "${programs[@]}"; do
    o=${outdir[$p]}
    rm -rf "${work:?}/corpus/$o"
    (cd "$work/corpus" && "$bin/$p" >/dev/null) || true  # some corpus schemas fail, as they should
    mkdir -p "$work/rerun/earlier" "$work/rerun/stale/$o"
    mv "$work/corpus/$o" "$work/rerun/earlier/$o"
    while IFS= read -r f; do
      f="${f%.proto}.${extension[$p]}"
      [ ! -f "$work/rerun/earlier/$o/$f" ] || cp "$work/rerun/earlier/$o/$f" "$work/rerun/stale/$o/"
    done <"$work/rerun/edited.txt"
  done
}

# Puts the earlier run's output of program P in place, whole.
#   restore_rerun_outputs P
restore_rerun_outputs() {
  local o=${outdir[$1]}
  rm -rf "${work:?}/rerun/$o"
  cp -r "$work/rerun/earlier/$o" "$work/rerun/$o"
}
