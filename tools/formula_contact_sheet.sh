#!/usr/bin/env bash
# Renders every formula number with a few modifier sets through mirabo-render and puts the
# pictures on contact sheets (one row per formula), to look at.
# Usage: tools/formula_contact_sheet.sh [build folder] [output folder]
set -eu
build=${1:-build}
out=${2:-formula-sheets}
render="$build/Mirabo/mirabo-render"
mkdir -p "$out/tiles"
numbers=$("$render" --list-formulas | cut -f1)
# Modifier sets, each with its bailout: large ones for the escape formulas, small ones for
# those that stop when the orbit comes close.
sets=("1 2 0 0|100" "0.5 1.5 0.3 0.2|100" "2 3 1 0.5|4" "-1 1 0.5 1|4" "1 2 0.5 1|0.5")
palette=()
[ -f "${PALETTE_ROOT:-$build/Mirabo}/Graphics_Mode_Palettes/FractInt/Royal.MAP" ] &&
  palette=(--palette "${PALETTE_ROOT:-$build/Mirabo}/Graphics_Mode_Palettes/FractInt/Royal.MAP")
for n in $numbers; do
  row=()
  for k in "${!sets[@]}"; do
    tile="$out/tiles/f${n}_$k.png"
    modifiers=${sets[$k]%|*}
    bailout=${sets[$k]#*|}
    # shellcheck disable=SC2086
    "$render" --size 160x120 --formula "$n" --iterations 64 --seed 7 --bailout "$bailout" \
      --modifiers $modifiers --view -2.5 -2 2.5 2 "${palette[@]}" -o "$tile"
    row+=("$tile")
  done
  montage "${row[@]}" -font DejaVu-Sans -tile 5x1 -geometry +2+2 -background '#202020' \
    -title "formula $n" "$out/tiles/row_$n.png"
done
rows=("$out"/tiles/row_*.png)
IFS=$'\n' sorted=($(printf '%s\n' "${rows[@]}" | sort -t_ -k2 -n)); unset IFS
# About twelve formulas a sheet keeps each picture large enough to judge.
sheet=0
for ((i = 0; i < ${#sorted[@]}; i += 12)); do
  convert "${sorted[@]:i:12}" -append "$out/sheet_$sheet.png"
  sheet=$((sheet + 1))
done
echo "wrote $sheet sheets to $out"
