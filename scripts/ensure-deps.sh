#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and ./run need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache clang
    juce-modules-source juce-tools
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libfontconfig1-dev libfreetype-dev libasound2-dev libcurl4-openssl-dev libgl-dev
    libpng-dev libjpeg-dev libsodium-dev libclang-rt-14-dev libboost-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-apps imagemagick
    dpkg-dev file lintian desktop-file-utils appstream strace
    chromium chromium-driver python3-selenium iproute2
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
