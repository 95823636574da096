#!/bin/bash
# Makes the shipped fractal files of views below double's precision: places on the rim of the
# classic set found by Newton's method (tools/make_deep_fixtures.cpp --locate), written by the
# program's own save (tools/make_deep_fractal_file.cpp) from Fractal_Types/Classic_Set.ini.
#
#   tools/make_deep_fractal_files.sh [BUILD_DIR]      (default: build; run `make build` first)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
locate=$build/tests/make_deep_fixtures
write=$build/tests/make_deep_fractal_file
types=$here/data/Fractal_Types

# file, name, description, place, exponent of the height [, exponent of the place's own view:
# its centre's places and iteration count, for a file meant to be zoomed on far below it]
make_one() {
  local file=$1 name=$2 description=$3 place=$4 exponent=$5 located=${6:-$5}
  local lines
  mapfile -t lines < <("$locate" --locate "$place" "$located")
  [ "${#lines[@]}" -eq 3 ] || { echo "no place $place at 1e$located" >&2; exit 1; }
  "$write" "$types/Classic_Set.ini" "$types/$file" "$name" "$description" \
    "${lines[0]}" "${lines[1]}" "1.3333333333333333333e$exponent" "1e$exponent" \
    "${lines[2]}" "13.12.2026 12:00:00"
  echo "$file: ${lines[2]} iterations"
}

make_one Deep_Spiral.ini "Deep Spiral" \
  "The classic set magnified 3e+100 times on a spiral point of its rim: a dendrite that looks alike at every depth." \
  spiral -100
make_one Deep_Minibrot.ini "Deep Minibrot" \
  "A small copy of the classic set, magnified 3e+200 times: a minibrot deep in the antenna above the three-bulb." \
  minibrot -200
make_one Far_Minibrot.ini "Far Minibrot" \
  "A minibrot a thousand places deep, seen from 3e+950 times magnified: zoom on past 1e+1000 and it fills a twelfth of the view." \
  minibrot -950 -1000
