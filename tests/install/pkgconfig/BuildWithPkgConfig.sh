#!/usr/bin/env bash
# Builds and runs the three consumers with nothing but what pkg-config says of the modules
# installed under a prefix:
#   BuildWithPkgConfig.sh <prefix> <work folder> [c++ compiler [compiler options]]
# The prefix's libraries are found at run time through LD_LIBRARY_PATH: the installed files carry
# no run path. A tree unpacked outside the prefix its modules name (a package's /usr) is read
# with PKG_CONFIG_SYSROOT_DIR set to where it lies: then <prefix> is that folder's usr.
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
[ -f "$pcdir/ximage3-qt.pc" ] || { echo "FAIL: no ximage3-qt.pc beside it" >&2; exit 1; }
# Ahead of the system's modules, which a static build's modules require (Qt 6 Widgets).
export PKG_CONFIG_PATH=$pcdir
libdir=$(pkg-config --variable=libdir ximage3) ||
    { echo "FAIL: pkg-config cannot read ximage3 (or a module it requires)" >&2; exit 1; }
for module in ximage3-raster ximage3-qt; do
    [ "$(pkg-config --modversion ximage3)" = "$(pkg-config --modversion $module)" ] ||
        { echo "FAIL: ximage3 and $module differ in version" >&2; exit 1; }
done
# A Qt program has its own main(): the Qt module must not bring the library's.
! pkg-config --libs ximage3-qt | grep -q platform_main ||
    { echo "FAIL: ximage3-qt links platform_main" >&2; exit 1; }

# The folders as pkg-config compares them with its own: written out, not relative to the .pc
# file. Where the library folder is one of the system's (/usr/lib/<multiarch> for the package,
# or this prefix's made one for the check), --libs names no -L; the include folder stays named.
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$libdir" = "$(dirname "$pcdir")" ] || fail "ximage3.pc's libdir is $libdir, not $(dirname "$pcdir")"
for name in ximage3 ximage3-raster ximage3-qt; do
    flags=" $(pkg-config --cflags --libs "$name") "
    [[ $flags == *" -I$prefix/include/XImage3 "* ]] || fail "$name: no -I$prefix/include/XImage3 in$flags"
    system_libdir=$(pkg-config --variable=pc_system_libdirs pkg-config | tr : '\n' | grep -cx "$libdir" || true)
    [[ $system_libdir != 0 || $flags == *" -L$libdir "* ]] || fail "$name: no -L$libdir in$flags"
    ! grep -q pcfiledir "$pcdir/$name.pc" || fail "$name.pc does not name its prefix written out"
    installed_libdir=$(env -u PKG_CONFIG_SYSROOT_DIR pkg-config --variable=libdir "$name")
    system_libdirs=$installed_libdir:$(pkg-config --variable=pc_system_libdirs pkg-config)
    system_libs=" $(env -u PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_SYSTEM_LIBRARY_PATH="$system_libdirs" \
                    pkg-config --libs "$name") "
    [[ $system_libs != *" -L"* ]] || fail "$name: -L of a system library folder in$system_libs"
    if pkg-config --variable=pc_system_libdirs pkg-config | tr : '\n' | grep -qx "$installed_libdir"; then
        plain=" $(env -u PKG_CONFIG_SYSROOT_DIR pkg-config --libs "$name") "
        [[ $plain != *" -L"* ]] || fail "$name: installed in $installed_libdir, yet$plain"
    fi
done
# --static: a prefix of shared libraries (which holds main()'s static library only) gives the
# same flags with it as without; with either prefix the consumers build with it too (below).
if ! ls "$libdir"/libximage3.a >/dev/null 2>&1; then
    for name in ximage3 ximage3-raster ximage3-qt; do
        [ "$(pkg-config --static --libs "$name")" = "$(pkg-config --libs "$name")" ] ||
            fail "$name: --static names more than the shared libraries: $(pkg-config --static --libs "$name")"
    done
fi

for module in ximage3-raster:RasterConsumer ximage3:ControlConsumer ximage3-qt:QtConsumer \
              ximage3-raster:RasterConsumer:--static ximage3:ControlConsumer:--static \
              ximage3-qt:QtConsumer:--static; do
    IFS=: read -r name program static <<<"$module"
    # shellcheck disable=SC2046,SC2086 # the flags are words
    "$cxx" -std=c++20 "${options[@]}" -o "$work/$program" "$here/$program.cpp" $(pkg-config $static --cflags --libs "$name") ||
        { echo "FAIL: $program does not build from pkg-config $static $name" >&2; exit 1; }
    # Only the shared libraries of the prefix, or only static ones: never a run path.
    ! readelf -d "$work/$program" | grep -q 'RPATH\|RUNPATH' ||
        { echo "FAIL: $program names a run path" >&2; exit 1; }
    QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=$libdir "$work/$program" ||
        { echo "FAIL: $program (pkg-config $static $name) ran wrong" >&2; exit 1; }
done
echo "pkg-config consumers: all three built and ran, with and without --static"
