#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; installs nothing
# when they are all present already. Extra package names may be passed as arguments.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
          fonts-dejavu-core clang clang-format libclang-rt-dev xvfb xauth openbox libx11-dev libxtst-dev
          dpkg-dev build-essential debhelper mmdebstrap desktop-file-utils appstream lintian file
          libspng-dev libgif-dev libjpeg62-turbo-dev libwebp-dev libexif-dev
          libheif-dev libheif-examples
          libjxl-dev libjxl-tools
          doxygen python3-pil python3-skimage python3-numpy abigail-tools
          imagemagick
          libtiff-dev libtiff-tools
          "$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages need root: run as root, or install them: ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
