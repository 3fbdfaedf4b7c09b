#!/usr/bin/env bash
# Installs the Debian packages of the named groups (default: all of them):
#   build    compiler, CMake, Qt development files
#   run      what the tool needs at run time
#   test     what the test suite needs beyond building and running
#   package  the desktop-file, manual-page and Debian-package checks
#   fuzz     clang and libFuzzer for the fuzz targets
# As root it installs what is missing with apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build run test package fuzz)

packages=()
for group in "${groups[@]}"; do
    case $group in
    # lupdate and lrelease for the translations, and their CMake integration (Qt6LinguistTools);
    # fontconfig, which the window warms up while Qt starts.
    build) packages+=(g++ cmake make qt6-base-dev qt6-l10n-tools qt6-tools-dev libfontconfig-dev) ;;
    # The Qt platform plugins, the PCI ID database for GPU names, xrandr for the refresh rate.
    run) packages+=(qt6-qpa-plugins pci.ids x11-xserver-utils) ;;
    # An X server for real windows, an independent VDF parser, fonts for screenshots,
    # clang-format for the formatting check of .ci/run, Xlib with the DAMAGE extension, through
    # which the start-up benchmark watches the window's paints, and valgrind, whose callgrind counts
    # its instructions (bench_startup --instructions; callgrind.h comes with it).
    test) packages+=(xvfb python3 python3-vdf fonts-dejavu-core clang-format libx11-dev libxdamage-dev valgrind) ;;
    # man-db and groff render the manual page to check it for warnings.
    package) packages+=(dpkg-dev file desktop-file-utils appstream man-db groff-base) ;;
    # libclang-rt holds libFuzzer and the sanitizer runtimes; llvm's symbolizer names the frames of
    # a crash.
    fuzz) packages+=(clang-14 libclang-rt-14-dev llvm-14) ;;
    *)
        echo "setup-deps: unknown group $group (build, run, test, package, fuzz)" >&2
        exit 2
        ;;
    esac
done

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
