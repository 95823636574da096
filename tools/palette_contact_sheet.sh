#!/usr/bin/env bash
# Renders the default fractal through every palette of each category and puts the pictures
# on one contact sheet per category, to judge the collection by eye.
# Usage: tools/palette_contact_sheet.sh [build folder] [output folder] [palette folder]
set -eu
build=${1:-build}
out=${2:-palette-sheets}
palettes=${3:-$(dirname "$0")/../data/Graphics_Mode_Palettes}
render="$build/Mirabo/mirabo-render"
mkdir -p "$out/tiles"
for dir in "$palettes"/*/; do
  category=$(basename "$dir")
  tiles=()
  for map in "$dir"*.MAP; do
    title=$(basename "$map" .MAP)
    tile="$out/tiles/${category}_$title.png"
    "$render" --size 320x200 --iterations 256 --fixed-aspect --view -2.4 -1.25 1.0 1.25 \
      --palette "$map" -o "$tile"
    tiles+=("-label" "$title" "$tile")
  done
  montage -font DejaVu-Sans "${tiles[@]}" -tile 5x -geometry +3+3 -background '#202020' -fill white \
    -title "$category" "$out/$category.png"
done
echo "wrote $(ls "$out"/*.png | wc -l) sheets to $out"
