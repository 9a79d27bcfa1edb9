#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one: first once over
# its committed corpus (the regression cases), then for FUZZ_SECONDS
# (default 30) of fresh fuzzing.  Any crash, sanitizer report, leak or slow
# input fails the step; the input that did it is kept in
# build-ci-fuzz/findings/ and printed as hex.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-30}"

need_packages=()
command -v clang++ >/dev/null 2>&1 || need_packages+=(clang)
# libFuzzer and the sanitizer runtimes for clang.
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need_packages+=(libclang-rt-14-dev)
if [ "${#need_packages[@]}" -gt 0 ]; then
  echo "installing ${need_packages[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${need_packages[@]}"
fi

dir=build-ci-fuzz
rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DTALVEN_FUZZ=ON \
  -DTALVEN_SANITIZE=ON -DTALVEN_TESTS=OFF -DTALVEN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$dir" -j 8

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The committed corpora, each input run once.
ctest --test-dir "$dir/fuzz" -L fuzz --output-on-failure -j 4

findings="$PWD/$dir/findings"
mkdir -p "$findings"
failed=0
passed=0
for fuzzer in "$dir"/fuzz/talven_fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name="${fuzzer##*/talven_fuzz_}"
  scratch="$(mktemp -d)"
  echo "=== fuzzing $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$scratch" "fuzz/corpus/$name" >"$findings/$name.log" 2>&1; then
    failed=$((failed + 1))
    echo "--- $name FAILED"
    tail -n 60 "$findings/$name.log"
    for artifact in "$findings/$name"-*; do
      [ -f "$artifact" ] || continue
      echo "--- input $artifact"
      od -A d -c "$artifact" | head -n 40
    done
  else
    passed=$((passed + 1))
    grep -E '^stat::number_of_executed_units|^Done' "$findings/$name.log" || true
  fi
  rm -rf "$scratch"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
