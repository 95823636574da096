#!/usr/bin/env bash
# Makes Mirabo's icon: the Classic Set of our fractal library rendered by mirabo-render in the
# standard Royal palette, cut round with a soft edge and a thin dark rim so that the disc
# stands out on light and dark panels alike.
#
# Writes the desktop icons (desktop/icons/<size>x<size>/mirabo.png for 16 to 256 pixels and
# desktop/icons/scalable/mirabo.svg) and the window icon data/Data/Mirabo.bmp (64 x 64, with
# an alpha channel).
# Usage: tools/make_icon.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
render="$build/Mirabo/mirabo-render"
[ -x "$render" ] || { echo "make_icon: build mirabo-render first ($render)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Reproducible files: no time stamps or tool comments in what we write.
quiet=(-strip -define png:exclude-chunks=date,time)
big=1024

# The whole set, centred on its body, a little wider than tall so its tip stays in the disc.
"$render" "$root/data/Fractal_Types/Classic_Set.ini" --size ${big}x$big \
  --view -2.2 -1.45 0.7 1.45 --iterations 48 --supersample 3 \
  --palette "$root/data/Graphics_Mode_Palettes/FractInt/Royal.MAP" -o "$work/set.png"

# The round cut: an anti-aliased disc as the alpha channel, and a dark ring just inside it.
r=$((big / 2 - 4))
c=$((big / 2))
convert -size ${big}x$big xc:black -fill white -draw "circle $c,$c $c,$((c - r))" "$work/mask.png"
convert "$work/set.png" -fill none -stroke '#0b0b2a' -strokewidth $((big / 40)) \
  -draw "circle $c,$c $c,$((c - r + big / 80))" "$work/ringed.png"
convert "$work/ringed.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite \
  "$work/round.png"

mkdir -p "$root/desktop/icons/scalable"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$root/desktop/icons/${size}x$size"
  convert "$work/round.png" -filter Lanczos -resize ${size}x$size "${quiet[@]}" \
    "PNG32:$root/desktop/icons/${size}x$size/mirabo.png"
done

# The scalable icon: the round picture at 512 pixels inside an SVG, clipped to its disc so
# that any size drawn from it keeps the round edge.
convert "$work/round.png" -filter Lanczos -resize 512x512 "${quiet[@]}" "PNG32:$work/512.png"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'
  echo '     width="512" height="512" viewBox="0 0 512 512">'
  echo '  <title>Mirabo</title>'
  echo '  <defs><clipPath id="disc"><circle cx="256" cy="256" r="254"/></clipPath></defs>'
  printf '  <image clip-path="url(#disc)" width="512" height="512" xlink:href="data:image/png;base64,'
  base64 -w0 "$work/512.png"
  echo '"/>'
  echo '</svg>'
} >"$root/desktop/icons/scalable/mirabo.svg"

# The window icon: a 32-bit bitmap whose alpha channel SDL_image keeps.
convert "$work/round.png" -filter Lanczos -resize 64x64 -strip \
  -define bmp:format=bmp4 "BMP:$root/data/Data/Mirabo.bmp"
echo "make_icon: wrote desktop/icons/*/mirabo.* and data/Data/Mirabo.bmp"
