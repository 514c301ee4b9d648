#!/usr/bin/env bash
# The Debian packages, made from debian/ as a packager makes them, and used as a user does:
#   - dpkg-buildpackage -us -uc -b in a copy of the source tree gives libximage3-0.3,
#     libximage3-dev, libximage3-doc, ximage3 and the -dbgsym packages of the first and the last,
#     with the fields, dependencies, symbols and files each must have;
#   - lintian --pedantic finds no error and no warning in them;
#   - the menu entries and metainfo pass desktop-file-validate and appstreamcli;
#   - installed with apt into a fresh Debian 12 root (mmdebstrap), they build and run the
#     consumers and the shipped examples there (ConsumeInstalledPackages.sh);
#   - `cmake --install --prefix P` of the build writes menu entries that name P's folders.
#   CheckPackage.sh <build folder> <work folder> <source folder> <jobs> <package cache folder>
# The cache keeps the .deb files apt downloads into the fresh root for the next run (apt checks
# them against the archive's fresh index); the root itself is made anew each time.
set -euo pipefail
build=$1
work=$2
source=$3
# The library package and its SONAME version, as debian/control names them: libximage3-0.3, 0.3.
so=$(sed -n 's/^Package: libximage3-\([0-9][0-9.]*\)$/\1/p' "$source/debian/control")
[ -n "$so" ] || { echo "FAIL: no libximage3-<version> package in debian/control" >&2; exit 1; }
libpkg=libximage3-$so
so_re=${so//./\\.}
jobs=$4
cache=$5
rm -rf "$work"
mkdir -p "$work" "$cache"

fail() { echo "FAIL: $*" >&2; exit 1; }
seconds() { echo "$(($(date +%s) - start))s"; }

# --- The packages, from a copy of the tree: dpkg-buildpackage writes beside the source folder
# and into debian/. The copy holds what git holds (or, outside git, all but build folders).
start=$(date +%s)
tree="$work/src/ximage3"
mkdir -p "$tree"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
        (cd "$source" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
        tar -C "$source" --null -T - -cf - | tar -C "$tree" -xf -
else
    tar -C "$source" --exclude='./build*' --exclude=./.git --exclude='./obj-*' -cf - . |
        tar -C "$tree" -xf -
fi
(cd "$tree" && dpkg-checkbuilddeps) ||
    fail "the build dependencies are missing: apt-get build-dep ./ (in the source folder)"
(cd "$tree" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$work/dpkg-buildpackage.log" 2>&1 ||
    { tail -100 "$work/dpkg-buildpackage.log"; fail "dpkg-buildpackage failed (log: $work/dpkg-buildpackage.log)"; }
echo "dpkg-buildpackage: $(seconds)"

version=$(cd "$tree" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
declare -A deb
for package in $libpkg libximage3-dev ximage3 $libpkg-dbgsym ximage3-dbgsym; do
    deb[$package]="$work/src/${package}_${version}_$arch.deb"
done
deb[libximage3-doc]="$work/src/libximage3-doc_${version}_all.deb"
for package in "${!deb[@]}"; do
    [ -f "${deb[$package]}" ] || fail "no package $package: $(ls "$work/src")"
    [ "$(dpkg-deb -f "${deb[$package]}" Package)" = "$package" ] || fail "package name of $package"
    dpkg-deb -c "${deb[$package]}" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents.$package"
done
field() { dpkg-deb -f "${deb[$1]}" "$2"; }
has() {
    local package=$1
    shift
    for f in "$@"; do grep -Eqx -- "$f" "$work/contents.$package" || fail "$f is not in $package"; done
}

# --- Fields.
for package in $libpkg:same libximage3-dev:same libximage3-doc:foreign; do
    [ "$(field "${package%%:*}" Multi-Arch)" = "${package#*:}" ] ||
        fail "${package%%:*}: Multi-Arch: $(field "${package%%:*}" Multi-Arch), not ${package#*:}"
done
[ "$(field libximage3-doc Architecture)" = all ] || fail "libximage3-doc is not Architecture: all"
for package in "${!deb[@]}"; do
    [[ $package == *-dbgsym ]] || [ -n "$(field "$package" Homepage)" ] || fail "$package has no Homepage"
done
depends=$(field $libpkg Depends)
# The Qt 6 run-time libraries and those of the picture formats (PNG, GIF, JPEG, EXIF, WebP), read
# off the libraries by dpkg-shlibdeps.
for runtime in libqt6core6 libqt6gui6 libqt6widgets6 libspng0 libgif7 libjpeg62-turbo libexif12 \
    libwebp7 libwebpdemux2; do
    [[ $depends == *"$runtime"* ]] || fail "$libpkg's Depends does not name $runtime: $depends"
done
# The programs depend on the library through its symbols file; the development files on the
# library of their own version and on what a consumer's build needs.
[[ $(field ximage3 Depends) == *"$libpkg (>= "* ]] ||
    fail "ximage3 does not depend on $libpkg: $(field ximage3 Depends)"
for dependency in "$libpkg (= $version)" qt6-base-dev; do
    [[ $(field libximage3-dev Depends) == *"$dependency"* ]] ||
        fail "libximage3-dev does not depend on $dependency: $(field libximage3-dev Depends)"
done
control=$(dpkg-deb --ctrl-tarfile "${deb[$libpkg]}" | tar -t)
for file in ./shlibs ./symbols ./triggers; do
    grep -qx "$file" <<<"$control" || fail "$libpkg has no $file control file"
done
shlibs=$(dpkg-deb --ctrl-tarfile "${deb[$libpkg]}" | tar -xO ./shlibs)
for library in libximage3 libximage3_raster; do
    grep -q "^$library $so $libpkg " <<<"$shlibs" || fail "no shlibs entry for $library.so.$so: $shlibs"
done

# --- Contents.
lib='/usr/lib/[a-z0-9_-]+'
has $libpkg "$lib/libximage3\.so\.${so_re}" "$lib/libximage3_raster\.so\.${so_re}" \
    "$lib/libximage3\.so\.${so_re}\.[0-9]+" /usr/share/doc/$libpkg/copyright
! grep -q '\.so$\|/include/\|\.a$' "$work/contents.$libpkg" || fail "development files in $libpkg"
has libximage3-dev /usr/include/XImage3/ximage3/ximage3.h /usr/include/XImage3/raster/raster.h \
    /usr/include/XImage3/platform/forms/TApplication.h "$lib/libximage3\.so" \
    "$lib/libximage3_raster\.so" "$lib/libximage3_platform_main\.a" \
    "$lib/cmake/XImage3/XImage3Config\.cmake" "$lib/cmake/XImage3/FormResource\.cmake" \
    "$lib/pkgconfig/ximage3\.pc" "$lib/pkgconfig/ximage3-raster\.pc" "$lib/pkgconfig/ximage3-qt\.pc" \
    /usr/include/XImage3/platform/qt/QtHost\.h
has libximage3-doc /usr/share/doc/libximage3-doc/html/index.html \
    /usr/share/doc/libximage3-doc/examples/hello-form/CMakeLists.txt \
    /usr/share/doc/libximage3-doc/examples/qt-embed/CMakeLists.txt \
    /usr/share/doc-base/libximage3-doc.libximage3-doc
! grep -q '\.gz$' <(grep /examples/ "$work/contents.libximage3-doc") ||
    fail "compressed files among the examples: they no longer build as they are"
ids=(org.ximage3.RotationDemo org.ximage3.Showcase)
expected=(/usr/bin/rotation-demo /usr/bin/showcase /usr/share/ximage3/plim256b.bmp
          /usr/share/ximage3/color1.pal /usr/share/ximage3/day.pal /usr/share/ximage3/greys.pal
          /usr/share/ximage3/warm.pal /usr/share/ximage3/rainbow.pal
          /usr/share/doc/ximage3/changelog.gz /usr/share/doc/ximage3/copyright
          /usr/share/man/man1/rotation-demo.1.gz /usr/share/man/man1/showcase.1.gz)
for id in "${ids[@]}"; do
    expected+=("/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml")
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
done
has ximage3 "${expected[@]//./\\.}"
! grep -q '/usr/include/\|\.so$\|\.a$' "$work/contents.ximage3" || fail "development files in ximage3"
# Of the Qt side only the Qt-facing header (with its folder) is public. (The whole listing is
# filtered before it is tested: a grep -q at the end of a pipe would end the writer early.)
private=$(cat "$work"/contents.* | grep -v '/include/XImage3/platform/qt/\(QtHost\.h\)\?$' |
          grep '/include/.*/detail/\|/include/XImage3/platform/qt/' || true)
[ -z "$private" ] || fail "private headers in a package: $private"
# The debugging symbols of the libraries and of both programs, by build id.
for package in $libpkg-dbgsym ximage3-dbgsym; do
    grep -Eq '^/usr/lib/debug/\.build-id/[0-9a-f]{2}/[0-9a-f]+\.debug$' "$work/contents.$package" ||
        fail "$package holds no debugging symbols"
done
dpkg-deb -x "${deb[$libpkg]}" "$work/library"
dpkg-deb -x "${deb[ximage3]}" "$work/unpacked"
for binary in "$work"/library/usr/lib/*/libximage3*.so.$so "$work"/unpacked/usr/bin/*; do
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: //p')
    [ -n "$id" ] || fail "$(basename "$binary") has no build id"
    grep -qx "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" "$work"/contents.*-dbgsym ||
        fail "no -dbgsym package holds the debugging symbols of $(basename "$binary")"
done

# --- lintian, pedantic: no error, no warning.
start=$(date +%s)
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$work"/src/ximage3_"${version}"_"$arch".changes \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors or warnings"; }
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "lintian --pedantic: $(seconds)"

# --- The menu entries and metainfo, unpacked.
root="$work/unpacked"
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

# --- A fresh Debian 12 root: essential packages, apt and a compiler, then the packages by apt,
# which brings what they depend on from the archive; the consumers are built and run inside.
start=$(date +%s)
stage=/tmp/ximage3-package-test
mirrors=("deb http://deb.debian.org/debian bookworm main"
         "deb http://deb.debian.org/debian bookworm-updates main"
         "deb http://deb.debian.org/debian-security bookworm-security main")
debs=()
inside=()
for package in $libpkg libximage3-dev libximage3-doc ximage3; do
    debs+=("${deb[$package]}")
    inside+=("$stage/debs/$(basename "${deb[$package]}")")
done
mmdebstrap --variant=apt --include=g++,make,cmake,pkg-config --skip=essential/unlink \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
    --setup-hook="sync-in '$cache' /var/cache/apt/archives/" \
    --customize-hook="mkdir -p \"\$1$stage/debs\" \"\$1$stage/sources\"" \
    --customize-hook="copy-in ${debs[*]} $stage/debs" \
    --customize-hook="copy-in '$tree/tests/install/consumer' '$tree/tests/install/pkgconfig' $stage/sources" \
    --customize-hook="copy-in '$tree/tests/package/ConsumeInstalledPackages.sh' $stage" \
    --customize-hook="chroot \"\$1\" apt-get install -y -q --no-install-recommends ${inside[*]}" \
    --customize-hook='sync-out /var/cache/apt/archives '"'$cache'" \
    --customize-hook="chroot \"\$1\" bash $stage/ConsumeInstalledPackages.sh $stage/sources $stage/work $jobs" \
    bookworm "$work/fresh-root" "${mirrors[@]}" >"$work/fresh-root.log" 2>&1 ||
    { tail -80 "$work/fresh-root.log"; fail "in the fresh root (log: $work/fresh-root.log)"; }
grep -E '^(example |fresh root:|pkg-config consumers:)' "$work/fresh-root.log"
rm -rf "$work/fresh-root"
echo "fresh root: $(seconds)"

# --- Installed into another prefix, the entries name that prefix's folders.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" --component programs >/dev/null
entry="$prefix/share/applications/org.ximage3.RotationDemo.desktop"
[ "$(sed -n 's/^Path=//p' "$entry")" = "$prefix/share/ximage3" ] || fail "Path= after --prefix"
[ "$(sed -n 's/^Exec=//p' "$entry")" = "$prefix/bin/rotation-demo" ] || fail "Exec= after --prefix"
desktop-file-validate "$entry" || fail "the entry installed with --prefix is not valid"
echo "packages: all checks passed"
