#!/usr/bin/env bash
# Linux on arm64: everything cross-built with g++-aarch64-linux-gnu
# (cmake/aarch64-linux-gnu.cmake; Release, warnings as errors) and the whole
# test suite run under qemu-user.  A plain char is unsigned there, so a
# byte comparison that leans on a signed char shows up in this suite.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build-ci-arm64
rm -rf "$dir"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALVEN_WERROR=ON >/dev/null
cmake --build "$dir" -j "${TALVEN_CI_JOBS:-$(nproc)}"
# The ELF machine field (offset 18, little-endian) of an arm64 program is
# 0xb7: a build that fell back to the host compiler would test nothing new.
for program in "$dir/talven" "$dir/tools/talven-book" "$dir/talven_tests"; do
  machine=$(od -An -tx1 -j18 -N2 "$program" | tr -d ' ')
  [ "$machine" = b700 ] || { echo "60-arm64: $program is not an arm64 program ($machine)" >&2; exit 1; }
done
ctest --test-dir "$dir" --output-on-failure -j 8
# The zip and download tests skip here (no libzip or libcurl for arm64),
# and so do the strace and pasted-shell ones: .ci/allowed-skips names them.
python3 .ci/check-skips arm64 "$dir"
