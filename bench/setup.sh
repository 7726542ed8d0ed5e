# Sourced by the bench scripts, in the tree's top folder: what each needs
# installed, and the programs it measures.

# Installs the Debian packages named, those that the script found missing;
# nothing when none are.
install_missing() {
  [ $# -gt 0 ] || return 0
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

# The programs of the table of languages (languages.bzl), in its order, and
# each one's output folder and extension (without its dot).
programs=()
declare -A outdir=() extension=()
while IFS='|' read -r program folder ext; do
  programs+=("$program")
  outdir[$program]=$folder
  extension[$program]=$ext
done < <(sed -n 's/^    ("[^"]*", "\([^"]*\)", "\([^"]*\)", "\.\([^"]*\)"),$/\1|\2|\3/p' languages.bzl)

# Builds the release preset's programs; their folder in `bin`.
build_release_programs() {
  cmake --preset release >/dev/null
  cmake --build --preset release --target "${programs[@]}"
  bin=$PWD/build/release/programs
}
