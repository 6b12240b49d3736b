#!/usr/bin/env bash
# Builds ALTAI with its tests and runs every test; the exit status is ctest's.
# The build folder is ./build unless ALTAI_BUILD_DIR names another.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ALTAI_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DALTAI_TESTS=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
