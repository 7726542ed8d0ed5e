#!/usr/bin/env bash
# Writes each fenced block of a README that follows a "<!-- recipe: path -->"
# line to that path below a folder, as the README spells it.
# Usage: readme_recipes.sh <README> <folder>
set -euo pipefail
awk -v dir="$2" '
  /^<!-- recipe: .* -->$/ { path = $3; next }
  path != "" && /^```/ { if (inside) { inside = 0; path = "" } else { inside = 1; out = dir "/" path;
                         system("mkdir -p \"$(dirname \"" out "\")\""); printf "" > out } next }
  inside { print >> out }
' "$1"
