#!/usr/bin/env bash
# The Debian packages and the desktop files, from a user's side:
#   - cpack makes three packages from the build: libximage3-<v> (the shared libraries, named
#     after their SONAME libximage3.so.<v>, which the shlibs file names),
#     libximage3-dev (headers, CMake package, pkg-config modules, the manual when built) and
#     ximage3 (the programs, their files, menu entries, icons, metainfo, manual pages); their
#     control fields name the Qt 6 run-time libraries and each other; lintian finds no error
#     and no warning in them;
#   - unpacked into a clean folder, the development and library packages build and run the
#     pkg-config consumers (tests/install/pkgconfig);
#   - its menu entries and metainfo pass desktop-file-validate and appstreamcli, and start
#     the programs from /usr/bin in the folder that holds the demo's picture;
#   - `cmake --install --prefix P` writes entries that name P's folders.
#   CheckPackage.sh <build folder> <work folder> <source folder> <SONAME version v>
set -euo pipefail
build=$1
work=$2
source=$3
soversion=$4
runtime=libximage3-$soversion
rm -rf "$work"
mkdir -p "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the packages"; }
one() {
    local debs=("$work"/cpack/"$1"_*.deb)
    [ -f "${debs[0]}" ] || fail "no $1_*.deb made"
    echo "${debs[0]}"
}
deb=$(one ximage3)
lib=$(one "$runtime")
dev=$(one libximage3-dev)
version=$(dpkg-deb -f "$deb" Version)

for package in "$deb:ximage3" "$lib:$runtime" "$dev:libximage3-dev"; do
    [ "$(dpkg-deb -f "${package%%:*}" Package)" = "${package#*:}" ] || fail "package name of ${package#*:}"
    dpkg-deb -c "${package%%:*}" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents.${package#*:}"
    grep -qx "/usr/share/doc/${package#*:}/copyright" "$work/contents.${package#*:}" ||
        fail "${package#*:} has no copyright file"
done
depends=$(dpkg-deb -f "$lib" Depends)
# The Qt 6 run-time libraries and those of the picture formats (PNG, GIF, JPEG, EXIF, WebP).
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libspng0 libgif7 libjpeg62-turbo libexif12 \
    libwebp7; do
    [[ $depends == *"$needed"* ]] || fail "$runtime's Depends does not name $needed: $depends"
done
[[ $(dpkg-deb -f "$deb" Depends) == *"$runtime (= $version)"* ]] ||
    fail "ximage3 does not depend on $runtime of its version: $(dpkg-deb -f "$deb" Depends)"
[[ $(dpkg-deb -f "$dev" Depends) == *"$runtime (= $version)"* ]] ||
    fail "libximage3-dev does not depend on $runtime of its version"
# Programs built on the libraries depend on the package of their SONAME.
shlibs=$(dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./shlibs)
for name in libximage3 libximage3_raster; do
    grep -Fqx "$name $soversion $runtime (>= $version)" <<<"$shlibs" ||
        fail "$runtime has no shlibs entry for $name.so.$soversion: $shlibs"
done

ids=(org.ximage3.RotationDemo org.ximage3.Showcase)
expected=(/usr/bin/rotation-demo /usr/bin/showcase
          /usr/share/ximage3/plim256b.bmp /usr/share/ximage3/color1.pal
          /usr/share/ximage3/day.pal /usr/share/ximage3/greys.pal
          /usr/share/ximage3/warm.pal /usr/share/ximage3/rainbow.pal
          /usr/share/doc/ximage3/changelog.gz
          /usr/share/man/man1/rotation-demo.1.gz /usr/share/man/man1/showcase.1.gz)
for id in "${ids[@]}"; do
    expected+=("/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml")
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
done
for f in "${expected[@]}"; do grep -qx -- "$f" "$work/contents.ximage3" || fail "$f is not in ximage3"; done
for f in /usr/include/XImage3/ximage3/ximage3.h /usr/include/XImage3/raster/raster.h \
         /usr/include/XImage3/platform/forms/TApplication.h; do
    grep -qx -- "$f" "$work/contents.libximage3-dev" || fail "$f is not in libximage3-dev"
done
for f in '.*/cmake/XImage3/XImage3Config\.cmake' '.*/pkgconfig/ximage3\.pc' \
         '.*/pkgconfig/ximage3-raster\.pc' '.*/libximage3\.so' '.*/libximage3_platform_main\.a'; do
    grep -Eqx "/usr/lib/[a-z0-9_-]+$f" "$work/contents.libximage3-dev" ||
        fail "$f is not in libximage3-dev's multiarch library folder"
done
for name in libximage3 libximage3_raster; do
    grep -Eqx "/usr/lib/[a-z0-9_-]+/$name\\.so\\.${soversion//./\\.}" "$work/contents.$runtime" ||
        fail "$name.so.$soversion is not in $runtime"
done
! grep -q '\.so$\|/include/' "$work/contents.$runtime" || fail "development files in $runtime"
! grep -q '/usr/include/\|\.so$\|\.a$' "$work/contents.ximage3" || fail "development files in ximage3"
# Of the Qt side only the Qt-facing header (with its folder) is public.
private=$(cat "$work"/contents.* | grep -v '/include/XImage3/platform/qt/\(QtHost\.h\)\?$' |
          grep '/detail/\|/qt/' || true)
[ -z "$private" ] || fail "private headers in a package: $private"
grep -qx /usr/include/XImage3/platform/qt/QtHost.h "$work/contents.libximage3-dev" ||
    fail "the Qt-facing header platform/qt/QtHost.h is not in libximage3-dev"
grep -Eqx '/usr/lib/[a-z0-9_-]+/pkgconfig/ximage3-qt\.pc' "$work/contents.libximage3-dev" ||
    fail "ximage3-qt.pc is not in libximage3-dev"
if [ -f "$build/docs/html/index.html" ]; then
    grep -qx /usr/share/doc/ximage3/html/index.html "$work/contents.libximage3-dev" ||
        fail "the reference manual is built but not in libximage3-dev"
fi

lintian --fail-on error,warning --tag-display-limit 0 "$deb" "$lib" "$dev" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian reports errors or warnings"; }
cat "$work/lintian.log"

# What a user of the development package builds, from the unpacked packages alone.
devroot="$work/devroot"
dpkg-deb -x "$lib" "$devroot"
dpkg-deb -x "$dev" "$devroot"
PKG_CONFIG_SYSROOT_DIR=$devroot \
    bash "$source/tests/install/pkgconfig/BuildWithPkgConfig.sh" "$devroot/usr" "$work/consumers"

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
