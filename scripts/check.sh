#!/usr/bin/env bash
# make check: the unit and end-to-end tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the engine's tests (its threaded renders) built with
# ThreadSanitizer. No sanitizer recovers: a report ends the process and fails the run. Every
# report is also kept in the build folder's sanitizer-reports/ and printed at the end, so one
# from a program an end-to-end test started cannot go unnoticed.
# Builds with clang in build-asan/ and build-tsan/, beside the normal build/.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export CC=${SANITIZER_CC:-clang} CXX=${SANITIZER_CXX:-clang++}

fail=0
source scripts/sanitizer_env.sh

# ---- AddressSanitizer + UndefinedBehaviorSanitizer: every unit and end-to-end test
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRABO_DETERMINISTIC_MATH=ON \
  -DMIRABO_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$jobs"
logs=$root/build-asan/sanitizer-reports
rm -rf "$logs" && mkdir -p "$logs"
sanitizer_env "$logs"
(cd build-asan && LD_PRELOAD=$SANITIZER_PRELOAD ctest --output-on-failure -j "$jobs" --timeout 600) ||
  fail=1
sanitizer_reports "$logs" || fail=1
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS MIRABO_SANITIZED

# ---- ThreadSanitizer: the engine's and the deep library's tests, whose renders run on the
# worker threads
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRABO_DETERMINISTIC_MATH=ON \
  -DMIRABO_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target tests_engine tests_deep
logs=$root/build-tsan/sanitizer-reports
rm -rf "$logs" && mkdir -p "$logs"
for t in tests_engine tests_deep; do
  TSAN_OPTIONS="log_path=$logs/tsan:halt_on_error=1:second_deadlock_stack=1" \
    MIRABO_NO_MESSAGE_BOX=1 build-tsan/tests/$t --gtest_brief=1 || fail=1
done
sanitizer_reports "$logs" || fail=1

if [ "$fail" -ne 0 ]; then
  echo "make check: FAILED"
  exit 1
fi
echo "make check: no sanitizer report"
