#!/usr/bin/env bash
# A zoom movie through a zoom map against rendering every frame directly: 60 s at 30 frames a
# second from the default view's height (3) down to the real minibrot of period 89 near -2
# (its view 6.8e-103 high), smooth colouring. Prints the processor time (user + system) and
# peak memory of the map, of the movie made from it (frames and encoding) and of a sample of
# frames rendered directly at the movie's size, spread over the flight, extrapolated to every
# frame. A map for SIZE takes (SIZE's height)^2 times a constant: the map is made at MAP_SIZE
# (default a quarter of the movie's sides) and its figures are scaled to SIZE, said so.
# Usage: bench/zoom_movie.sh [build folder] [SIZE (1920x1080)] [MAP_SIZE (480x270)]
#        [end height (6.818035e-103)] [threads (2)] [centre's real part] [iterations (2000)]
# The flight into 1e-300: the minibrot that mirabo-render --find minibrot gives from the view
# of bench/finder.sh's tip of the set for p = 251 (period 255, its view 8.9e-303 high), with
# 3000 iterations.
set -eu
build=${1:-build}
size=${2:-1920x1080}
mapsize=${3:-480x270}
end=${4:-6.818035e-103}
threads=${5:-2}
iterations=${7:-2000}
render="$build/Mirabo/mirabo-render"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
centre=${6:--1.999999999999999999999999999999999999999999999999993469619587245241836558790059124835032908913333340453344110944471088276195}
common=(--centre "$centre" 0 --iterations "$iterations" --colouring smooth --density 2 --transfer log
  --threads "$threads")
seconds=60 fps=30
measure() { # out-file command... -> "cpu-seconds peak-MiB"
  local out=$1; shift
  /usr/bin/time -f "%U %S %M" -o "$out" "$@" >/dev/null
  awk '{ printf "%.2f %.0f\n", $1 + $2, $3 / 1024 }' "$out"
}
h=${size#*x} mh=${mapsize#*x}
scale=$(python3 -c "print(($h / $mh) ** 2)")

read -r mapCpu mapMem < <(measure "$tmp/t1" "$render" "${common[@]}" --height "$end" \
  --size "$mapsize" --zoom-map "$tmp/map.zmap" --from-height 3)
mapBytes=$(stat -c %s "$tmp/map.zmap")
read -r movieCpu movieMem < <(measure "$tmp/t2" "$render" --zoom-movie "$tmp/movie.mp4" \
  --map "$tmp/map.zmap" --seconds "$seconds" --fps "$fps" --size "$mapsize" --threads "$threads")
printf 'map %s to %s: %.1f s of processor, %.1f MB on disk, peak %s MiB\n' "$mapsize" "$end" \
  "$mapCpu" "$(python3 -c "print($mapBytes / 1e6)")" "$mapMem"
printf 'movie %s from it (%d s at %d fps, frames and encoding): %.1f s of processor, peak %s MiB\n' \
  "$mapsize" "$seconds" "$fps" "$movieCpu" "$movieMem"

# Direct frames at the movie's size: a sample spread over the flight's depth (log scale).
frames=$((seconds * fps))
total=0 n=0
for t in 0.02 0.2 0.4 0.6 0.8 0.98; do
  height=$(python3 -c "import math; print('%.6e' % math.exp(math.log(3) + $t * (math.log($end) - math.log(3))))")
  read -r cpu _ < <(measure "$tmp/t3" "$render" "${common[@]}" --height "$height" --size "$size")
  printf '  direct frame %s high at %s: %.2f s of processor\n' "$height" "$size" "$cpu"
  total=$(python3 -c "print($total + $cpu)")
  n=$((n + 1))
done
direct=$(python3 -c "print($total / $n * $frames)")
mapScaled=$(python3 -c "print($mapCpu * $scale)")
bytesScaled=$(python3 -c "print($mapBytes * $scale / 1e9)")
printf 'every frame directly at %s: %d frames x %.2f s = %.0f s of processor (extrapolated)\n' \
  "$size" "$frames" "$(python3 -c "print($total / $n)")" "$direct"
printf 'map for %s (scaled by %.0f from %s): %.0f s of processor, %.2f GB on disk\n' "$size" \
  "$scale" "$mapsize" "$mapScaled" "$bytesScaled"
printf 'direct / map: %.2f (frames from the map and their encoding not counted on either side)\n' \
  "$(python3 -c "print($direct / $mapScaled)")"
