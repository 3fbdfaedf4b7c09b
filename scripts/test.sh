#!/usr/bin/env bash
# Installs what is missing (for building, running, testing, the packaging checks and fuzzing),
# builds, and runs the whole test suite with CTest on the offscreen platform.
# Extra arguments go to CMake (for instance -DTARVIK_SANITIZE=ON with BUILD_DIR=build-asan).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build}
"$top/scripts/setup-deps.sh" build run test package fuzz
BUILD_DIR=$build_dir "$top/scripts/build.sh" -DTARVIK_BUILD_TESTS=ON "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
