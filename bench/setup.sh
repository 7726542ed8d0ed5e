# Sourced by the bench scripts, in the tree's top folder: what each needs
# installed, and the programs it measures.

# Installs the Debian packages named, those that the script found missing;
# nothing when none are.
install_missing() {
  [ $# -gt 0 ] || return 0
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

# Builds the release preset's programs; their folder in `bin`.
build_release_programs() {
  cmake --preset release >/dev/null
  cmake --build --preset release --target tarnel fenrik quorvi
  bin=$PWD/build/release/programs
}
