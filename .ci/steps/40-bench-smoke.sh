#!/usr/bin/env bash
# The benchmark on its 1 MB installation only, so that bench/run keeps
# working, with the programs of build/ (the Release build .ci/run made); the
# figures are not judged here (timings on a shared machine are noisy), but
# a tool that gives a wrong answer fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench/run --smoke --build "$PWD/build" --out "$PWD/build/bench-smoke"
