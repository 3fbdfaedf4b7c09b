#!/usr/bin/env bash
# Installs what is missing for building, running and testing, builds, and runs the whole test suite
# with CTest on the offscreen platform. (The packaging checks and the fuzz targets install their
# own tools: scripts/check-package.sh, scripts/fuzz.sh.)
# Extra arguments go to CMake (for instance -DTARVIK_SANITIZE=ON with BUILD_DIR=build-asan).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$top/build}
"$top/scripts/setup-deps.sh" build run test
BUILD_DIR=$build_dir "$top/scripts/build.sh" -DTARVIK_BUILD_TESTS=ON "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
