#!/usr/bin/env bash
# Renders one table of views with two builds of mirabo-render and compares the pictures byte
# for byte: for a change of the code's shape that must not change a single pixel.
#
#   bench/same_pictures.sh OLD/mirabo-render NEW/mirabo-render [WORK_FOLDER]
#
# The table: every shipped fractal at 320 x 200 (the deep ones among them), formula 1 at
# 1e-1000, and every formula with a deep path at 1e-30 and at its deepest test picture's place
# (the places, iterations and modifiers of tests/engine/fixtures, at four times their size).
# Prints a line per view that differs (with the number of pixels that differ, when ImageMagick's
# compare is installed) and a summary; exit status 1 when any view differs or fails to render
# in one build and not the other.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
old=${1:?usage: same_pictures.sh OLD_RENDER NEW_RENDER [WORK_FOLDER]}
new=${2:?usage: same_pictures.sh OLD_RENDER NEW_RENDER [WORK_FOLDER]}
work=${3:-$(mktemp -d /tmp/same_pictures.XXXXXX)}
mkdir -p "$work/old" "$work/new"
threads=${THREADS:-2}

views=()   # "name|arguments"
for file in "$here"/data/Fractal_Types/*.ini; do
  views+=("$(basename "$file" .ini)|$file --size 320x200")
done

# A fixture file's header as mirabo-render arguments, at four times the fixture's size.
fixture_args() {
  local file=$1 formula=1 seed="" re="" im="" height="" size="" iterations="" bailout="" mods=""
  while IFS='=' read -r key value; do
    case $key in
      formula) formula=$value ;; seed) seed=$value ;; centre_re) re=$value ;;
      centre_im) im=$value ;; height) height=$value ;; size) size=$value ;;
      iterations) iterations=$value ;; bailout) bailout=$value ;; modifiers) mods=$value ;;
      escapes) break ;;
    esac
  done < "$file"
  local w=${size%x*} h=${size#*x}
  echo "--formula $formula ${seed:+--seed $seed} --centre $re $im --height $height" \
       "--size $((4 * w))x$((4 * h)) --iterations $iterations --bailout $bailout --modifiers $mods"
}

fixtures="$here/tests/engine/fixtures"
for place in spiral minibrot; do
  at_2000=$(fixture_args "$fixtures/deep/${place}_1e-2000.txt")
  views+=("formula1_${place}_1e-1000|${at_2000/--height 1e-2000/--height 1e-1000}")
done
for file in "$fixtures"/deep/*.txt; do
  views+=("$(basename "$file" .txt)|$(fixture_args "$file")")
done
# Each deep formula (and each of its places) at 1e-30 and at its deepest fixture.
for file in "$fixtures"/deep_formulas/*_1e-30.txt; do
  stem=$(basename "$file" _1e-30.txt)
  views+=("${stem}_1e-30|$(fixture_args "$file")")
  deepest=$(ls "$fixtures"/deep_formulas/"${stem}"_1e-*.txt | sed 's/.*_1e-\([0-9]*\)\.txt/\1 &/' |
            sort -n | tail -1 | cut -d' ' -f2)
  [ "$deepest" != "$file" ] && views+=("$(basename "$deepest" .txt)|$(fixture_args "$deepest")")
done

differ=0 same=0 failed=0
for entry in "${views[@]}"; do
  name=${entry%%|*}
  args=${entry#*|}
  # shellcheck disable=SC2086
  "$old" $args --threads "$threads" -o "$work/old/$name.png" >/dev/null 2>"$work/old/$name.err"
  old_status=$?
  # shellcheck disable=SC2086
  "$new" $args --threads "$threads" -o "$work/new/$name.png" >/dev/null 2>"$work/new/$name.err"
  new_status=$?
  if [ $old_status -ne $new_status ]; then
    echo "DIFFERS $name: exit $old_status before, $new_status after"; failed=$((failed + 1))
  elif [ $old_status -ne 0 ]; then
    if cmp -s "$work/old/$name.err" "$work/new/$name.err"; then same=$((same + 1))
    else echo "DIFFERS $name: another message"; differ=$((differ + 1)); fi
  elif cmp -s "$work/old/$name.png" "$work/new/$name.png"; then
    same=$((same + 1))
  else
    # How many pixels differ, where ImageMagick is at hand (the pictures are the same size).
    pixels=""
    if command -v compare >/dev/null 2>&1; then
      pixels=$(compare -metric AE "$work/old/$name.png" "$work/new/$name.png" null: 2>&1)
      pixels=" ($pixels pixels)"
    fi
    echo "DIFFERS $name$pixels"; differ=$((differ + 1))
  fi
done
echo "${#views[@]} views: $same identical, $differ differ, $failed fail in one build only ($work)"
[ $differ -eq 0 ] && [ $failed -eq 0 ]
