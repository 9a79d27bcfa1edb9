#!/usr/bin/env bash
# The house's rules, beyond what the tests see: the include direction of
# the layers (also a CTest test), and the skip check's own test.  The g++
# build with warnings as errors is build/ itself (.ci/run configures it so),
# the clang one build-ci-clang/ (20-clang.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."

python3 .ci/check-layers .
python3 .ci/check-layers --self-test
python3 .ci/check-skips --self-test
