#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing TarvikSurge need.
# As root it installs what is missing with apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

packages=(
    # build
    g++ cmake make qt6-base-dev libfontconfig-dev
    # run: the Qt platform plugins and the PCI ID database for GPU names
    qt6-qpa-plugins pci.ids
    # tests: an X server for real windows, an independent VDF parser, fonts for screenshots
    xvfb python3 python3-vdf fonts-dejavu-core
    # packaging and desktop integration checks
    dpkg-dev file desktop-file-utils appstream
)

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$pkg")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "TarvikSurge needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
