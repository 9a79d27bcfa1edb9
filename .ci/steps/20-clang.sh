#!/usr/bin/env bash
# The clang build: everything, the libFuzzer targets included, with
# AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors,
# in build-ci-clang/; then the whole test suite in it, the fuzz targets'
# committed corpora among its tests.  Any report of either sanitizer ends
# the test that made it (no recovery), so ctest fails.  30-fuzz.sh fuzzes
# with the targets built here.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build-ci-clang
rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTALVEN_SANITIZE=ON \
  -DTALVEN_FUZZ=ON -DTALVEN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "${TALVEN_CI_JOBS:-$(nproc)}"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$dir" --output-on-failure -j 8
python3 .ci/check-skips clang "$dir"
