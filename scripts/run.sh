#!/usr/bin/env bash
# Installs what is missing to build and run TarvikSurge, builds the program alone, and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh" build run
BUILD_TARGETS=tarviksurge "$top/scripts/build.sh"
exec "${BUILD_DIR:-$top/build}/tarviksurge"
