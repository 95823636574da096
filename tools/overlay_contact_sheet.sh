#!/usr/bin/env bash
# Renders every shipped overlay image with each of the six calc methods over a few fractals
# of the library, one contact sheet per fractal, to judge the images by eye.
# Usage: tools/overlay_contact_sheet.sh [build folder] [output folder]
set -eu
build=${1:-build}
out=${2:-overlay-sheets}
render="$build/Mirabo/mirabo-render"
images="$build/Mirabo/Overlay_Images"
methods=(Multiply Divide Add Power Hypotenuse Reminder)
mkdir -p "$out/tiles"
for fractal in Classic_Set Cosine_Flowers Folded_Box; do
  source_ini="$build/Mirabo/Fractal_Types/$fractal.ini"
  tiles=()
  while IFS= read -r image; do
    stored=${image//\//\\\\}  # "\" as stored paths have it, doubled for sed
    for m in 0 1 2 3 4 5; do
      ini="$out/tiles/$fractal.ini"
      sed -e '/^HAS_IMAGE=/d; /^IMAGE_FILE=/d; /^IMAGE_CALC_METHOD=/d; /^OVERLAY_IMAGE_/d' \
        -e "s|^\[FRACTAL\]|[FRACTAL]\nHAS_IMAGE=1\nIMAGE_FILE=$stored\nIMAGE_CALC_METHOD=$m\nOVERLAY_IMAGE_ZOOM=0.14\nOVERLAY_IMAGE_STRENGTH=1.0\nOVERLAY_IMAGE_INJECTION=2|" \
        "$source_ini" >"$ini"
      tile="$out/tiles/${fractal}_${image//\//_}_$m.png"
      "$render" "$ini" --size 160x120 -o "$tile"
      tiles+=("-label" "${image##*/} ${methods[$m]}" "$tile")
    done
  done < <(cd "$images" && find . -type f ! -name '.*' -printf '%P\n' | sort)
  "$render" "$source_ini" --size 160x120 -o "$out/tiles/${fractal}_plain.png"
  montage -font DejaVu-Sans -pointsize 10 "-label" "no image" "$out/tiles/${fractal}_plain.png" \
    "${tiles[@]}" -tile 7x -geometry +2+2 -background '#202020' -fill white -title "$fractal" \
    "$out/$fractal.png"
done
echo "wrote $(ls "$out"/*.png | wc -l) sheets to $out"
