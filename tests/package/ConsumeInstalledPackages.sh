#!/usr/bin/env bash
# Run as root inside a fresh Debian root into which apt has installed the packages and what they
# depend on, and nothing of this project besides: what a user builds from them, with the
# installed compiler, warnings as errors, and nothing else on the command line:
#   - the CMake consumer (tests/install/consumer) with find_package(XImage3), and the pkg-config
#     consumers (tests/install/pkgconfig), each run;
#   - every example that libximage3-doc ships as a CMake project (a folder with a CMakeLists.txt
#     under /usr/share/doc/libximage3-doc/examples), built, and its own tests run;
#   - the programs start from /usr/bin and, without a display, say so.
#   ConsumeInstalledPackages.sh <folder holding consumer/ and pkgconfig/> <work folder> <jobs>
set -euo pipefail
sources=$1
work=$2
jobs=$3
warnings="-Wall -Wextra -Wpedantic -Werror"
examples=/usr/share/doc/libximage3-doc/examples
export QT_QPA_PLATFORM=offscreen

fail() { echo "FAIL (in the fresh root): $*" >&2; exit 1; }
mkdir -p "$work"

for package in libximage3-0.3 libximage3-dev libximage3-doc ximage3; do
    [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
        fail "$package is not installed"
done

# The imported targets' include folder as -I, not -isystem: a warning in an installed header is
# the package's fault and must fail here too. The standard comes from the targets' cxx_std_20
# (or a project's own CMAKE_CXX_STANDARD 20).
cmake_project() {
    local source=$1 build=$2
    shift 2
    cmake -S "$source" -B "$build" -DCMAKE_CXX_FLAGS="$warnings" -DCMAKE_NO_SYSTEM_FROM_IMPORTED=ON \
        "$@" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; fail "configuring $source"; }
    cmake --build "$build" --parallel "$jobs" -- VERBOSE=1 >"$build.build.log" 2>&1 ||
        { cat "$build.build.log"; fail "building $source"; }
    # Every compile line holds the warnings and -std=c++20.
    local compiles
    compiles=$(grep -E '(^|[ /])c\+\+ .* -c ' "$build.build.log") || fail "no compile line for $source"
    # (Each filter's whole output is tested: a grep -q at the end of a pipe may end its writer.)
    local lacking
    lacking=$(grep -v -F -- "$warnings" <<<"$compiles" || true)
    [ -z "$lacking" ] || fail "$source compiled without $warnings: $lacking"
    # C++20 as the targets ask for it (cxx_std_20): CMake writes -std=gnu++20 for a project that
    # leaves CMAKE_CXX_EXTENSIONS at its default, -std=c++20 for one that turns them off.
    lacking=$(grep -v -E -- "-std=(c|gnu)\+\+20( |$)" <<<"$compiles" || true)
    [ -z "$lacking" ] || fail "$source compiled without -std=c++20: $lacking"
}

cmake_project "$sources/consumer" "$work/consumer" -DEXPECTED_PREFIX=/usr
"$work/consumer/consumer" /usr/share/ximage3 || fail "the CMake consumer ran wrong"

bash "$sources/pkgconfig/BuildWithPkgConfig.sh" /usr "$work/pkgconfig" c++ "$warnings"

built=0
for project in "$examples"/*/CMakeLists.txt; do
    [ -f "$project" ] || continue
    folder=$(dirname "$project")
    name=$(basename "$folder")
    cmake_project "$folder" "$work/example-$name"
    # An example's own tests (ctest), if it has any.
    ctest --test-dir "$work/example-$name" --output-on-failure --no-tests=ignore ||
        fail "the tests of the example $name"
    echo "example $name: built from $folder, its tests passed"
    built=$((built + 1))
done
((built > 0)) || fail "libximage3-doc ships no example with a CMakeLists.txt in $examples"

for program in rotation-demo showcase; do
    rc=0
    out=$(cd /usr/share/ximage3 && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "/usr/bin/$program" 2>&1) || rc=$?
    [ "$rc" -eq 1 ] && [[ $out == *"no display available"* ]] ||
        fail "/usr/bin/$program without a display: exit $rc, $out"
done
echo "fresh root: the consumers and $built example(s) built with $warnings and ran"
