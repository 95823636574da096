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
# creation time [, the colouring: SETTING=VALUE ...]] (an empty argument takes the default)
make_one() {
  local file=$1 name=$2 description=$3 place=$4 exponent=$5
  local exact=${6:-$exponent} width=${7:-1.3333333333333333333e$exponent}
  local height=${8:-1e$exponent} iterations=${9:-} created=${10:-13.12.2026 12:00:00}
  local colouring=("${@:11}")
  local lines
  if [ "${#only[@]}" -gt 0 ] && [[ " ${only[*]} " != *" $file "* ]]; then return 0; fi
  mapfile -t lines < <("$locate" --locate "$place" "$exact")
  [ "${#lines[@]}" -eq 3 ] || { echo "no place $place at 1e$exact" >&2; exit 1; }
  iterations=${iterations:-${lines[2]}}
  "$write" "$types/Classic_Set.ini" "$types/$file" "$name" "$description" \
    "${lines[0]}" "${lines[1]}" "$width" "$height" "$iterations" "$created" "${colouring[@]}"
  echo "$file: $iterations iterations"
}

# file, name, description, formula, library file of the formula, exponent of the height,
# the four modifiers of the place (tools/make_deep_formula_fixtures.cpp), creation time
# [, the colouring: SETTING=VALUE ...]
make_formula() {
  local file=$1 name=$2 description=$3 formula=$4 from=$5 exponent=$6
  local modifiers=("${@:7:4}") created=${11:-13.12.2026 12:00:00} colouring=("${@:12}")
  local lines
  if [ "${#only[@]}" -gt 0 ] && [[ " ${only[*]} " != *" $file "* ]]; then return 0; fi
  mapfile -t lines < <("$locate_formula" --locate "$formula" "$exponent")
  [ "${#lines[@]}" -eq 3 ] || { echo "no place of formula $formula at 1e$exponent" >&2; exit 1; }
  "$write" "$types/$from" "$types/$file" "$name" "$description" "${lines[0]}" "${lines[1]}" \
    "1.3333333333333333333e$exponent" "1e$exponent" "${lines[2]}" "$created" "${modifiers[@]}" \
    "${colouring[@]}"
  echo "$file: ${lines[2]} iterations"
}

# The spiral at the edge of double's precision, its centre exact far below the deep limit
# (1e-300 plane units a pixel), so that a zoom on it stays on the spiral all the way down;
# coloured by its histogram, so that the flight down shows the dendrite at every depth
# (escape counts of thousands in a narrow range are a single colour of the plain index).
make_one Classic_Deep_Spiral.ini "Classic Deep Spiral" \
  "A spiral at the edge of double's precision: keep zooming in." \
  spiral -12 -330 2.4e-12 1.8e-12 512 "10.12.2026 09:00:00" colouring=histogram

# The views below double's precision, each with a colouring that shows what it is about
# there: the escape counts of a deep view run to thousands, which the plain colour index
# would squeeze into a few flat rings.
make_one Deep_Spiral.ini "Deep Spiral" \
  "The classic set magnified 3e+100 times on a spiral point of its rim: a dendrite that looks alike at every depth." \
  spiral -100 "" "" "" "" "" colouring=histogram
make_one Deep_Minibrot.ini "Deep Minibrot" \
  "A small copy of the classic set, magnified 3e+200 times: a minibrot deep in the antenna above the three-bulb." \
  minibrot -200 "" "" "" "" "" colouring=smooth transfer=log density=300
make_one Far_Minibrot.ini "Far Minibrot" \
  "A minibrot a thousand places deep, seen from 3e+997 times magnified: its rings fill the view; zoom on past 1e+1000 and it fills a twelfth of it." \
  minibrot -997 -1000 "" "" "" "" colouring=histogram
make_formula Far_Folds.ini "Far Folds" \
  "The set folded by absolute values, magnified 1e+997 times at a point whose orbit falls onto a cycle: its folds repeat in ever finer copies; zoom on past 1e+1000." \
  115 Folded_Sail.ini -997 1 1 2 0 "" colouring=histogram
# Showcases: Far Minibrot's minibrot framed, a dendrite at 1e-300 and the star around a
# minibrot at 1e-201.
make_one Far_Minibrot_Framed.ini "Far Minibrot Framed" \
  "Far Minibrot's minibrot itself, 1e-1000 across and magnified 2.5e+1000 times: a whole copy of the set, its bulbs and its antenna, in the rings of its own escape counts." \
  minibrot -1001 -1000 1.3333333333333333333e-1000 4e-1001 60000 "14.12.2026 12:00:00" \
  colouring=smooth transfer=log density=600
make_one Deep_Dendrite.ini "Deep Dendrite" \
  "A spiral point of the classic set's rim magnified 1e+300 times: the dendrite branches through bands of every escape count in the view." \
  spiral -300 "" "" "" "" "14.12.2026 12:00:00" colouring=histogram
make_one Minibrot_Star.ini "Minibrot Star" \
  "The rays around a minibrot of the classic set at 1e-201: tens of thousands of iterations in a star of smooth colour, the minibrot itself a dot at its heart." \
  minibrot -205 -205 2.6666666666666666667e-201 2e-201 20000 "14.12.2026 12:00:00" \
  colouring=smooth transfer=log density=300
