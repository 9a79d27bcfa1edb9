#!/usr/bin/env bash
# The whole test suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a fresh build directory.  Any report of
# either ends the test that made it (no recovery), so ctest fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build-ci-asan
rm -rf "$dir"
cmake -S . -B "$dir" -DTALVEN_SANITIZE=ON -DTALVEN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$dir" -j 8
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$dir" --output-on-failure -j 8
