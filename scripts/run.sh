#!/usr/bin/env bash
# Installs what is missing, builds, and starts TarvikSurge.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup-deps.sh"
"$top/scripts/build.sh"
exec "${BUILD_DIR:-$top/build}/tarviksurge"
