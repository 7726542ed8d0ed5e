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
    *)
      echo "unknown workload: $1" >&2
      return 1 ;;
  esac
}
