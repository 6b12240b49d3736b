#!/usr/bin/env bash
# Builds the core, altai-cli and the GoogleTest tests with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs those tests (the window tests and
# the fuzz targets, which carry their own sanitizers, are left out). Any
# sanitizer report fails its test. The build folder is ./build-sanitize
# unless ALTAI_SANITIZE_DIR names another.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ALTAI_SANITIZE_DIR:-build-sanitize}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cmake -S . -B "$build" -G Ninja -DALTAI_TESTS=ON -DALTAI_BENCH=OFF -DALTAI_GUI=OFF \
  -DALTAI_FUZZ=OFF -DALTAI_SANITIZE=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
