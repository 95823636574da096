#!/usr/bin/env bash
# Prints the engine's and the console's figures. Usage: bench/run.sh [build folder]
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
render="$build/Mirabo/mirabo-render"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

echo "== mirabo-render, whole process, 1920x1080, PNG output, 2 threads =="
whole() { # name cx cy height iterations
  local w t0 t1 compute
  w=$(python3 -c "print($4*1920/1080)")
  local x1 x2 y1 y2
  x1=$(python3 -c "print(repr($2-$w/2))"); x2=$(python3 -c "print(repr($2+$w/2))")
  y1=$(python3 -c "print(repr($3-$4/2))"); y2=$(python3 -c "print(repr($3+$4/2))")
  t0=$(date +%s.%N)
  compute=$("$render" --size 1920x1080 --threads 2 --iterations "$5" --view "$x1" "$y1" "$x2" "$y2" --fixed-aspect --time -o "$tmp/$1.png")
  t1=$(date +%s.%N)
  python3 -c "print('%-12s mirabo whole process: %.3f s (computation %.3f s)' % ('$1', $t1 - $t0, $compute))"
}
for run in 1 2 3; do
  whole default-256 -0.7 0 3 256
  whole deep-4096 -0.743643887037151 0.13182590420533 0.00015 4096
done
if command -v xaos >/dev/null && [ -x "$here/../../shared/bench/peer-render.sh" ] || [ -f "$here/../../shared/bench/peer-render.sh" ]; then
  if command -v xaos >/dev/null; then
    echo "== peer renderer, same views =="
    bash "$here/../../shared/bench/peer-render.sh" 2 || true
  fi
fi

for b in explore_bench console_bench palette_bench browser_bench overlay_bench terrain_bench \
    deterministic_math_bench; do
  if [ -x "$build/bench/$b" ]; then
    echo "== $b =="
    "$build/bench/$b" --benchmark_min_time=0.5
  fi
done

# Iterations per processor-second of the formulas in lanes against their scalar loops.
if [ -x "$build/bench/lanes_bench" ]; then
  echo "== lanes_bench =="
  "$build/bench/lanes_bench"
fi

# The intro animation drawn offscreen, and the M1 sweep's length it gives.
if [ -x "$build/bench/intro_bench" ]; then
  echo "== intro_bench =="
  "$build/bench/intro_bench"
fi

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  echo "== the program idling in Explore Mode, 1024x768 =="
  bash "$here/idle_fps.sh" "$build/Mirabo" 80 50 || true
  bash "$here/idle_fps.sh" "$build/Mirabo" 320 256 || true
  echo "== the program flying (Page Up held), 1024x768, MAX_FPS=60: console shader, then quads =="
  for grid in "80 50" "160 100" "320 256"; do
    bash "$here/flying_fps.sh" "$build/Mirabo" $grid 8 2>/dev/null | tail -n 1 || true
    MIRABO_CONSOLE=quads bash "$here/flying_fps.sh" "$build/Mirabo" $grid 8 2>/dev/null | tail -n 1 || true
  done
  bash "$here/options_rebuild.sh" "$build" || true
fi
