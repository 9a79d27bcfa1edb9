#!/usr/bin/env bash
# Runs each libFuzzer target of build-ci-clang/ (20-clang.sh, which also
# ran each once over its committed corpus) for FUZZ_SECONDS (default 30)
# of fresh fuzzing, as many side by side as there are cores.  Any crash,
# sanitizer report, leak or slow input fails the step; the input that did
# it is kept in build-ci-clang/findings/ and printed as hex.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-30}"
jobs="${TALVEN_CI_JOBS:-$(nproc)}"
dir=build-ci-clang
findings="$PWD/$dir/findings"
rm -rf "$findings"
mkdir -p "$findings"

fuzzers=()
for fuzzer in "$dir"/fuzz/talven_fuzz_*; do
  [ -x "$fuzzer" ] && fuzzers+=("$fuzzer")
done
[ "${#fuzzers[@]}" -gt 0 ] || { echo "30-fuzz: no fuzz targets in $dir/fuzz (run 20-clang.sh first)" >&2; exit 1; }

# One target: fuzzes it in a scratch corpus seeded with the committed one,
# and leaves its log and, on a failure, the file NAME.failed.
fuzz_one() {
  local fuzzer=$1 seconds=$2 findings=$3
  local name="${fuzzer##*/talven_fuzz_}"
  local scratch
  scratch="$(mktemp -d)"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$scratch" "fuzz/corpus/$name" >"$findings/$name.log" 2>&1; then
    touch "$findings/$name.failed"
  fi
  rm -rf "$scratch"
}
export -f fuzz_one
echo "fuzzing ${#fuzzers[@]} targets for ${seconds} s each, $jobs at a time"
printf '%s\n' "${fuzzers[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} "$seconds" "$findings"

failed=0
passed=0
for fuzzer in "${fuzzers[@]}"; do
  name="${fuzzer##*/talven_fuzz_}"
  if [ -e "$findings/$name.failed" ] || [ ! -s "$findings/$name.log" ]; then
    failed=$((failed + 1))
    echo "--- $name FAILED"
    tail -n 60 "$findings/$name.log" 2>/dev/null || true
    for artifact in "$findings/$name"-*; do
      [ -f "$artifact" ] || continue
      echo "--- input $artifact"
      od -A d -c "$artifact" | head -n 40
    done
  else
    passed=$((passed + 1))
    echo "--- $name: $(grep -E '^stat::number_of_executed_units' "$findings/$name.log" || echo "no stats")"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
