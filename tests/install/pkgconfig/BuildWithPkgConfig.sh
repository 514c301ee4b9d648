#!/usr/bin/env bash
# Builds and runs the two consumers with nothing but what pkg-config says of the modules
# installed under a prefix:
#   BuildWithPkgConfig.sh <prefix> <work folder> [c++ compiler [compiler options]]
# The prefix's libraries are found at run time through LD_LIBRARY_PATH: the installed files carry
# no run path.
set -euo pipefail
prefix=$1
work=$2
cxx=${3:-c++}
# Options beside -std=c++20, as words (the package test's warnings, as errors).
read -r -a options <<<"${4:-}"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"

pcdir=$(dirname "$(find "$prefix" -name ximage3.pc -path '*/pkgconfig/*' | head -1)")
[ -f "$pcdir/ximage3.pc" ] || { echo "FAIL: no ximage3.pc under $prefix" >&2; exit 1; }
[ -f "$pcdir/ximage3-raster.pc" ] || { echo "FAIL: no ximage3-raster.pc beside it" >&2; exit 1; }
# Ahead of the system's modules, which a static build's modules require (Qt 6 Widgets).
export PKG_CONFIG_PATH=$pcdir
libdir=$(pkg-config --variable=libdir ximage3) ||
    { echo "FAIL: pkg-config cannot read ximage3 (or a module it requires)" >&2; exit 1; }
[ "$(pkg-config --modversion ximage3)" = "$(pkg-config --modversion ximage3-raster)" ] ||
    { echo "FAIL: the two modules differ in version" >&2; exit 1; }

for module in ximage3-raster:RasterConsumer ximage3:ControlConsumer; do
    name=${module%%:*}
    program=${module#*:}
    # shellcheck disable=SC2046 # the flags are words
    "$cxx" -std=c++20 "${options[@]}" -o "$work/$program" "$here/$program.cpp" $(pkg-config --cflags --libs "$name") ||
        { echo "FAIL: $program does not build from pkg-config $name" >&2; exit 1; }
    # Only the shared libraries of the prefix, or only static ones: never a run path.
    ! readelf -d "$work/$program" | grep -q 'RPATH\|RUNPATH' ||
        { echo "FAIL: $program names a run path" >&2; exit 1; }
    QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=$libdir "$work/$program" ||
        { echo "FAIL: $program (pkg-config $name) ran wrong" >&2; exit 1; }
done
echo "pkg-config consumers: both built and ran"
