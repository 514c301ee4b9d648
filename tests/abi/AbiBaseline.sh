#!/usr/bin/env bash
# The ABI baseline of a shared library: its interface as abidw (abigail-tools) reads it from the
# library's debug information, the exported functions and variables with every type they reach
# (class layouts, virtual tables, enumerators), kept in abi/<library>.abi.
#
#   AbiBaseline.sh write <library> <baseline>
#   AbiBaseline.sh check <library> <baseline> <how to write it anew> <source folder>
#                        [<public header, from the source folder>...]
#
# check compares the built library with its baseline (abidiff) and fails when a function or
# variable was removed or changed, or a type they reach changed: a program built against the
# baseline's library would break with this one, found under the same SONAME. Symbols added are
# compatible (such a program still finds all it needs): listed, not failed. Changes of types no
# public header defines, such as what a pointer to a private class hides, are left out. A
# baseline of another SONAME is stale: the check fails and says to write it anew.
set -euo pipefail
mode=$1
library=$2
baseline=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

# Both sides read the same way. Only the exported interfaces: the rest is not the ABI, and reading
# it too takes four times as long and writes five times as much. No paths, no source locations
# but the file names: the baseline does not depend on where the tree was built. Type ids by hash:
# a baseline written anew differs where the interface does.
dump() {
    abidw --exported-interfaces-only --no-corpus-path --no-comp-dir-path --short-locs \
          --type-id-style hash --out-file "$2" "$1"
}
soname_of_library() { readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p'; }
soname_of_baseline() { sed -n "1{s/.* soname='\([^']*\)'.*/\1/p;q}" "$1"; }

case $mode in
write)
    mkdir -p "$(dirname "$baseline")"
    dump "$library" "$baseline"
    echo "$(basename "$baseline"): the ABI of $(soname_of_library "$library")"
    ;;
check)
    refresh=$4
    source=$5
    shift 5
    [ -f "$baseline" ] || fail "no ABI baseline $baseline; write it with: $refresh"
    built=$(soname_of_library "$library")
    stored=$(soname_of_baseline "$baseline")
    [ -n "$built" ] || fail "$library has no SONAME"
    if [ "$built" != "$stored" ]; then
        fail "the ABI baseline $(basename "$baseline") is of $stored, the library is $built:" \
             "a new SONAME may change the interface, the baseline is stale; write it anew with:" \
             "$refresh"
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    dump "$library" "$work/built.abi"
    # The public headers as a folder of their own: abidiff's --headers-dir matches the file names
    # of the short locations (its --header-file, tried with abigail-tools 2.2, hid every change).
    mkdir -p "$work/include"
    for header in "$@"; do
        mkdir -p "$work/include/$(dirname "$header")"
        cp "$source/$header" "$work/include/$header"
    done
    headers=(--headers-dir1 "$work/include" --headers-dir2 "$work/include")

    # abidiff's exit status: bit 1 an error, 2 a usage error, 4 an ABI change, 8 an incompatible one.
    status=0
    abidiff --no-added-syms "${headers[@]}" "$baseline" "$work/built.abi" >"$work/changes" ||
        status=$?
    if ((status & 3)); then
        cat "$work/changes"
        fail "abidiff could not compare (status $status)"
    fi
    if ((status)); then
        cat "$work/changes"
        fail "the interface of $built changed, the SONAME did not: programs built against the" \
             "baseline would break. Keep the interface, or raise the minor version in" \
             "CMakeLists.txt (a new SONAME); meant before a release of this version, write the" \
             "baseline anew with: $refresh"
    fi
    status=0
    abidiff "${headers[@]}" "$baseline" "$work/built.abi" >"$work/additions" || status=$?
    if ((status)); then
        cat "$work/additions"
        echo "$built: symbols added since the baseline, compatible; to check them from now on," \
             "write the baseline anew with: $refresh"
    fi
    echo "$built: the interface of the baseline, unchanged"
    ;;
*)
    fail "mode $mode: write or check"
    ;;
esac
