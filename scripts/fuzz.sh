#!/usr/bin/env bash
# make fuzz: builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/ and runs each for FUZZ_SECONDS (default 60)
# from seeds made of our own data files. The corpus each run grows is kept in
# build-fuzz/corpus/<target>/ for the next run; a crash, a sanitizer report or a broken
# property leaves its input in build-fuzz/findings/ and fails.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++}
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRABO_DETERMINISTIC_MATH=ON -DMIRABO_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{ini_fuzz,palette_file_fuzz,char_block_fuzz,text_palette_fuzz,text_gradient_fuzz,fractal_file_fuzz,heightmap_fuzz,picture_reader_fuzz,part_reader_fuzz}
cp data/Data/Standard.INI data/Intros/*.INI "$seeds/ini_fuzz/"
cp data/Fractal_Types/Classic_Set.ini data/Fractal_Types/Text_Driven_Set.ini "$seeds/ini_fuzz/"
for f in data/Graphics_Mode_Palettes/*/*.MAP; do cp "$f" "$seeds/palette_file_fuzz/$(basename "$(dirname "$f")")_$(basename "$f")"; done
cp data/Text_Mode_Palettes/*.dat "$seeds/text_palette_fuzz/"
cp data/Data/Text_Mode_Gradient*.dat "$seeds/text_gradient_fuzz/"
cp data/Fractal_Types/*.ini data/Intros/*.INI "$seeds/fractal_file_fuzz/"
# CharBlock files are written by the program, not shipped: two small blocks in the file form
# (header "%06i%06i%04i", then four little-endian 32-bit numbers a cell).
cell() { printf "\\x$(printf %02x "$1")\\0\\0\\0\\x$(printf %02x "$2")\\0\\0\\0\\x$(printf %02x "$3")\\0\\0\\0\\x$(printf %02x "$4")\\0\\0\\0"; }
{ printf '0000020000010016'; cell 65 15 1 0; cell 178 4 0 1; } > "$seeds/char_block_fuzz/two.blk"
{ printf '0000030000020016'; for c in 32 176 177 219 220 223; do cell "$c" $((c % 16)) $((c % 7)) 0; done; } \
  > "$seeds/char_block_fuzz/six.blk"
# Heightmaps as render to file writes them: 8-bit grey, and 24-bit colour stored top row first.
{ printf '\0\0\3\0\0\0\0\0\0\0\0\0\3\0\2\0\10\0'; printf '\1\2\3\4\5\6'; } \
  > "$seeds/heightmap_fuzz/grey.tga"
{ printf '\0\0\2\0\0\0\0\0\0\0\0\0\2\0\1\0\30\40'; printf '\12\310\144\0\0\0'; } \
  > "$seeds/heightmap_fuzz/colour.tga"

# A PNG of ours carrying a fractal (plain and compressed texts) and a part file of one.
python3 scripts/fuzz_seeds.py data/Fractal_Types/Classic_Set.ini "$seeds/picture_reader_fuzz" \
  "$seeds/part_reader_fuzz"

# The targets hand their inputs to the readers as files: keep those in memory when we can.
tmp=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
TMPDIR=$(mktemp -d "$tmp/mirabo-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
fail=0
mkdir -p "$build/findings"
for target in ini_fuzz palette_file_fuzz char_block_fuzz text_palette_fuzz text_gradient_fuzz \
  fractal_file_fuzz heightmap_fuzz picture_reader_fuzz part_reader_fuzz; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  echo "== $target, $seconds s"
  log=$build/findings/$target.log
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/$target" "$corpus" "$seeds/$target" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
      -artifact_prefix="$root/$build/findings/$target-" >"$log" 2>&1; then
    fail=1
    echo "$target FAILED; its log: $log"
    grep -E "ERROR|property failed|runtime error|Test unit written|SUMMARY" "$log" | head -20
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE" "$log" || true
  grep -E "cov: [0-9]+" "$log" | tail -1 | sed -E 's/.*(cov: [0-9]+ ft: [0-9]+ corp: [^ ]+).*/  \1/'
done
[ "$fail" -eq 0 ] || { echo "make fuzz: FAILED"; exit 1; }
echo "make fuzz: no finding"
