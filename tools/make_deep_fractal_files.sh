#!/bin/bash
# Makes the shipped fractal files of views below double's precision: places on the rim of the
# classic set found by Newton's method (tools/make_deep_fixtures.cpp --locate), written by the
# program's own save (tools/make_deep_fractal_file.cpp) from Fractal_Types/Classic_Set.ini;
# and places of the other deep formulas (tools/make_deep_formula_fixtures.cpp --locate),
# written from a library file of that formula with the modifiers the place was found for.
#
#   tools/make_deep_fractal_files.sh [BUILD_DIR [FILE...]]
#                        (default: build, every file; run `make build` first)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
only=("${@:2}")
locate=$build/tests/make_deep_fixtures
locate_formula=$build/tests/make_deep_formula_fixtures
write=$build/tests/make_deep_fractal_file
types=$here/data/Fractal_Types

# file, name, description, place, exponent of the height [, for a view far above the depth
# its centre must hold: the exponent the centre is exact to, width, height, iteration count,
# creation time]
make_one() {
  local file=$1 name=$2 description=$3 place=$4 exponent=$5
  local exact=${6:-$exponent} width=${7:-1.3333333333333333333e$exponent}
  local height=${8:-1e$exponent} iterations=${9:-} created=${10:-13.12.2026 12:00:00}
  local lines
  if [ "${#only[@]}" -gt 0 ] && [[ " ${only[*]} " != *" $file "* ]]; then return 0; fi
  mapfile -t lines < <("$locate" --locate "$place" "$exact")
  [ "${#lines[@]}" -eq 3 ] || { echo "no place $place at 1e$exact" >&2; exit 1; }
  iterations=${iterations:-${lines[2]}}
  "$write" "$types/Classic_Set.ini" "$types/$file" "$name" "$description" \
    "${lines[0]}" "${lines[1]}" "$width" "$height" "$iterations" "$created"
  echo "$file: $iterations iterations"
}

# file, name, description, formula, library file of the formula, exponent of the height,
# the four modifiers of the place (tools/make_deep_formula_fixtures.cpp), creation time
make_formula() {
  local file=$1 name=$2 description=$3 formula=$4 from=$5 exponent=$6
  local modifiers=("${@:7:4}") created=${11:-13.12.2026 12:00:00}
  local lines
  if [ "${#only[@]}" -gt 0 ] && [[ " ${only[*]} " != *" $file "* ]]; then return 0; fi
  mapfile -t lines < <("$locate_formula" --locate "$formula" "$exponent")
  [ "${#lines[@]}" -eq 3 ] || { echo "no place of formula $formula at 1e$exponent" >&2; exit 1; }
  "$write" "$types/$from" "$types/$file" "$name" "$description" "${lines[0]}" "${lines[1]}" \
    "1.3333333333333333333e$exponent" "1e$exponent" "${lines[2]}" "$created" "${modifiers[@]}"
  echo "$file: ${lines[2]} iterations"
}

# The spiral at the edge of double's precision, its centre exact far below the deep limit
# (1e-300 plane units a pixel), so that a zoom on it stays on the spiral all the way down.
make_one Classic_Deep_Spiral.ini "Classic Deep Spiral" \
  "A spiral at the edge of double's precision: keep zooming in." \
  spiral -12 -330 2.4e-12 1.8e-12 512 "10.12.2026 09:00:00"

make_one Deep_Spiral.ini "Deep Spiral" \
  "The classic set magnified 3e+100 times on a spiral point of its rim: a dendrite that looks alike at every depth." \
  spiral -100
make_one Deep_Minibrot.ini "Deep Minibrot" \
  "A small copy of the classic set, magnified 3e+200 times: a minibrot deep in the antenna above the three-bulb." \
  minibrot -200
make_one Far_Minibrot.ini "Far Minibrot" \
  "A minibrot a thousand places deep, seen from 3e+997 times magnified: its rings fill the view; zoom on past 1e+1000 and it fills a twelfth of it." \
  minibrot -997 -1000
make_formula Far_Folds.ini "Far Folds" \
  "The set folded by absolute values, magnified 1e+997 times at a point whose orbit falls onto a cycle: its folds repeat in ever finer copies; zoom on past 1e+1000." \
  115 Folded_Sail.ini -997 1 1 2 0
