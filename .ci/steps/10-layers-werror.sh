#!/usr/bin/env bash
# The house's rules, beyond what the tests see: the include direction of
# the layers (also a CTest test), and a build of everything with warnings
# as errors, with g++ at the optimisation the benchmark uses and with clang.
set -euo pipefail
cd "$(dirname "$0")/../.."

python3 .ci/check-layers .
python3 .ci/check-layers --self-test

for compiler in g++ clang++; do
  command -v "$compiler" >/dev/null 2>&1 || { echo "no $compiler, skipped"; continue; }
  dir=build-ci-werror-${compiler%++}
  rm -rf "$dir"
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release \
    -DTALVEN_WERROR=ON >/dev/null
  cmake --build "$dir" -j 8
done
