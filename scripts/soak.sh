#!/usr/bin/env bash
# make soak: the real program, built with AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/, as make check builds it), under its own X server for SOAK_SECONDS (default
# 3600), fed random input by scripts/soak_driver.py: keys pressed and held over the bound keys
# and others, with Shift, Ctrl and Alt, pointer moves, clicks and wheel turns of every button,
# and now and then a window close, after which the program is started again.
#
# The seed (SOAK_SEED, else drawn from the clock) and every event are kept in SOAK_DIR
# (default build-asan/soak/): events.log, memory.log (seconds, run, resident KiB), the
# program's output and the sanitizer reports. SOAK_SEED=<seed> make soak sends the same
# events again.
#
# Fails when the program dies (any end but an orderly exit with status 0), a sanitizer
# reports, the resident memory of a long run grows past its warm-up (more than half again
# and 64 MiB), or a file of the user's My_Fractals changed without the log saying it was
# written or deleted. What would leave the machine runs against stubs: the power-off, the
# desktop's wallpaper setters and the viewer.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
seconds=${SOAK_SECONDS:-3600}
seed=${SOAK_SEED:-$(( $(date +%s%N) % 2147483647 ))}
dir=${SOAK_DIR:-$root/build-asan/soak}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export CC=${SANITIZER_CC:-clang} CXX=${SANITIZER_CXX:-clang++}

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRABO_DETERMINISTIC_MATH=ON -DMIRABO_SANITIZE=address,undefined \
  >/dev/null
cmake --build build-asan -j "$jobs" --target mirabo mirabo-test-xclose program_folder

rm -rf "$dir" && mkdir -p "$dir/reports" "$dir/stubs" "$dir/home"
source scripts/sanitizer_env.sh
source tests/e2e/lib.bash "$root/build-asan/Mirabo" "$root/build-asan/tests"
in_xvfb

# The program folder, as a user's after some use: settings, and fractals of their own.
app=$dir/app
make_program_folder "$app"
printf '[GENERAL]\nFULLSCREEN=0\nRESOLUTION_X=800\nRESOLUTION_Y=600\nMAX_FPS=60\n' >"$app/Mirabo.ini"
settle_program_folder "$app"
mkdir -p "$app/My_Fractals"
n=0
for f in "$app"/Fractal_Types/*.ini; do
  n=$((n + 1))
  cp "$f" "$app/My_Fractals/Mine_$n.ini"
  [ $n -ge 6 ] && break
done
(cd "$app/My_Fractals" && sha256sum ./*.ini) >"$dir/my_fractals.sha256"

# Stubs for what leaves the machine: they note their call and succeed.
for tool in xdg-open gsettings xfconf-query feh poweroff; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/stubs.log"\n' "$tool" "$dir" >"$dir/stubs/$tool"
  chmod +x "$dir/stubs/$tool"
done

echo "soak: seed $seed, $seconds s, folder $dir"
echo "$seed" >"$dir/seed"
sanitizer_env "$dir/reports"
status=0
(
  cd "$app"
  export PATH="$dir/stubs:$PATH" HOME="$dir/home" XDG_DATA_HOME="$dir/home/data"
  export XDG_CONFIG_HOME="$dir/home/config" MIRABO_UI_LOG=1 MIRABO_INTRO=skip
  export MIRABO_SHUTDOWN_COMMAND="$dir/stubs/poweroff" MIRABO_NO_MESSAGE_BOX=1
  export LD_PRELOAD=$SANITIZER_PRELOAD
  python3 "$root/scripts/soak_driver.py" --seed "$seed" --seconds "$seconds" --folder "$app" \
    --helpers "$root/build-asan/tests" --events "$dir/events.log" --memory "$dir/memory.log" \
    --output "$dir/program.log" --reports "$dir/reports"
) || status=1
unset LD_PRELOAD

sanitizer_reports "$dir/reports" && echo "soak: no sanitizer report" || status=1

# The memory curve: one line a minute per run; a run of 10 minutes or more must not grow past
# its level at 5 to 7 minutes.
python3 - "$dir/memory.log" <<'EOF' || status=1
import collections, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    t, run, kib = line.split()
    runs[int(run)].append((float(t), int(kib)))
bad = False
print("soak: resident memory (MiB), minute by minute")
for run, samples in sorted(runs.items()):
    t0 = samples[0][0]
    by_minute = {}
    for t, kib in samples:
        by_minute[int((t - t0) // 60)] = kib
    print("  run %d: %s" % (run, " ".join("%d" % (by_minute[m] // 1024) for m in sorted(by_minute))))
    span = samples[-1][0] - t0
    if span < 600:
        continue
    warm = max(k for t, k in samples if 300 <= t - t0 <= 420)
    tail = sorted(k for t, k in samples if t - t0 >= span - 120)
    end = tail[len(tail) // 2]
    print("  run %d: %.0f min, %d MiB after warm-up, %d MiB at the end" %
          (run, span / 60, warm // 1024, end // 1024))
    if end > warm * 1.5 + 64 * 1024:
        print("soak: FAILED: run %d grew from %d to %d MiB" % (run, warm // 1024, end // 1024))
        bad = True
sys.exit(1 if bad else 0)
EOF

# The user's fractals: each one unchanged, or written or deleted by the program as logged.
while read -r sum file; do
  path="$app/My_Fractals/${file#./}"
  if [ -f "$path" ] && [ "$(sha256sum <"$path" | cut -d' ' -f1)" = "$sum" ]; then continue; fi
  if grep -q -x -F -e "ui: done write: $path" -e "ui: done delete: $path" "$dir/program.log"; then
    echo "soak: ${file#./} was saved over or deleted by the recorded events"
    continue
  fi
  echo "soak: FAILED: My_Fractals/${file#./} changed, and no event saved over or deleted it"
  status=1
done <"$dir/my_fractals.sha256"

tail -n 1 "$dir/events.log"
if [ "$status" -ne 0 ]; then
  echo "make soak: FAILED (seed $seed; replay with SOAK_SEED=$seed make soak)"
  exit 1
fi
echo "make soak: ok (seed $seed)"
