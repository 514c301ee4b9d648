#!/usr/bin/env bash
# The Debian package and the desktop files, from a user's side:
#   - cpack makes the package from the build; its control fields name the Qt 6 run-time
#     libraries and the picture formats' development packages (libspng, giflib); it holds
#     the programs, their files, the menu entries, icons and metainfo, the libraries,
#     headers and CMake package; lintian finds no error in it;
#   - its menu entries and metainfo pass desktop-file-validate and appstreamcli, and start
#     the programs from /usr/bin in the folder that holds the demo's picture;
#   - `cmake --install --prefix P` writes entries that name P's folders.
#   CheckPackage.sh <build folder> <work folder>
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the package"; }
debs=("$work"/cpack/ximage3_*.deb)
[ -f "${debs[0]}" ] || fail "no ximage3_*.deb made"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = ximage3 ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libspng-dev libgif-dev; do
    [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done
# What the installed CMake package finds through pkg-config for the JPEG and WebP pictures.
for dev in pkg-config libjpeg62-turbo-dev libexif-dev libwebp-dev; do
    [[ $depends == *"$dev"* ]] || fail "Depends does not name $dev: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
ids=(org.ximage3.RotationDemo org.ximage3.Showcase)
expected=(/usr/bin/rotation-demo /usr/bin/showcase
          /usr/share/ximage3/plim256b.bmp /usr/share/ximage3/color1.pal
          /usr/share/ximage3/day.pal /usr/share/ximage3/greys.pal
          /usr/share/ximage3/warm.pal /usr/share/ximage3/rainbow.pal
          /usr/include/XImage3/ximage3/ximage3.h /usr/include/XImage3/raster/raster.h
          /usr/include/XImage3/platform/forms/TApplication.h
          /usr/share/doc/ximage3/copyright /usr/share/doc/ximage3/changelog.gz
          /usr/share/man/man1/rotation-demo.1.gz /usr/share/man/man1/showcase.1.gz)
for id in "${ids[@]}"; do
    expected+=("/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml")
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
done
for f in "${expected[@]}"; do grep -qx -- "$f" "$work/contents" || fail "$f is not in the package"; done
grep -Eq '^/usr/lib/.*libximage3\.a$' "$work/contents" || fail "libximage3.a is not in the package"
grep -Eq '^/usr/lib/.*cmake/XImage3/XImage3Config\.cmake$' "$work/contents" ||
    fail "the CMake package is not in the package"
! grep -q '/detail/\|/qt/' "$work/contents" || fail "private headers in the package"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for id in "${ids[@]}"; do
    entry="$root/usr/share/applications/$id.desktop"
    desktop-file-validate "$entry" || fail "$id.desktop is not valid"
    appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
        { cat "$work/as.log"; fail "$id.metainfo.xml is not valid"; }
    path=$(sed -n 's/^Path=//p' "$entry")
    # The program, without the field codes (%f: a file the desktop hands over).
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ "$path" = /usr/share/ximage3 ] || fail "$id: Path=$path"
    [ -f "$root$path/plim256b.bmp" ] || fail "$id: no picture in Path=$path"
    [ -x "$root$exec" ] || fail "$id: Exec=$exec is not a program of the package"
    # Docks and task bars find the entry of a window by its class, the program's name.
    [ "$(sed -n 's/^StartupWMClass=//p' "$entry")" = "$(basename "$exec")" ] ||
        fail "$id: StartupWMClass= is not the program's name"
    [ -f "$root/usr/share/icons/hicolor/48x48/apps/$(sed -n 's/^Icon=//p' "$entry").png" ] ||
        fail "$id: its Icon= is not in the package"
done
file "$root/usr/share/icons/hicolor/256x256/apps/org.ximage3.RotationDemo.png" 2>/dev/null |
    grep -q '256 x 256, 8-bit/color RGBA' || fail "the icon is not a 256 x 256 RGBA PNG"

lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian reports errors"; }
cat "$work/lintian.log"

# Installed into another prefix, the entries name that prefix's folders.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/org.ximage3.RotationDemo.desktop"
[ "$(sed -n 's/^Path=//p' "$entry")" = "$prefix/share/ximage3" ] || fail "Path= after --prefix"
[ "$(sed -n 's/^Exec=//p' "$entry")" = "$prefix/bin/rotation-demo" ] || fail "Exec= after --prefix"
desktop-file-validate "$entry" || fail "the entry installed with --prefix is not valid"
echo "package and desktop files: all checks passed"
