#!/usr/bin/env bash
# The SONAMEs and symbol versions of the shared libraries, and what a program built on them
# records:
#   - while the project version is 0.x the SONAME names the minor version (libximage3.so.0.3),
#     from 1.0 on the major alone; the version node of the symbols is XIMAGE3_<that version>;
#   - every symbol a library exports has that version, and belongs to the namespace ximage3:
#     the standard library's template instantiations and the linker's symbols are local;
#   - the program needs the version node from each of our libraries it links.
#   CheckSymbolVersions.sh <project version> <program> <shared library>...
set -euo pipefail
version=$1
program=$2
shift 2

fail() { echo "FAIL: $*" >&2; exit 1; }

case $version in
0.*) soversion=${version%.*} ;;
*) soversion=${version%%.*} ;;
esac
node=XIMAGE3_$soversion

# What a library of ours may export: the mangled names of the namespace, with the typeinfo, its
# name, vtables, VTTs and thunks of its classes.
ours='^_Z(N|NK|T[ISVT]N|Th[n0-9_]*N|Tv[n0-9_]*N)7ximage3'
for library in "$@"; do
    name=$(basename "$library")
    name=${name%%.so*}
    soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
    [ "$soname" = "$name.so.$soversion" ] ||
        fail "$name: SONAME $soname, expected $name.so.$soversion for version $version"
    # (What readelf says is read whole first: grep -q ends early, and pipefail would count that.)
    definitions=$(readelf -V "$library")
    grep -q "Name: $node\$" <<<"$definitions" || fail "$soname defines no version $node"
    # The defined dynamic symbols, name@@version (the node's own absolute symbol aside).
    symbols=$(readelf --dyn-syms --wide "$library" | awk -v node="$node" '
        $1 ~ /^[0-9]+:$/ && $7 != "UND" && $8 != "" && !($7 == "ABS" && $8 ~ "^" node) {print $8}')
    [ -n "$symbols" ] || fail "$soname exports nothing"
    unversioned=$(grep -v "@@$node\$" <<<"$symbols" || true)
    [ -z "$unversioned" ] || fail "$soname exports symbols without the version $node:"$'\n'"$unversioned"
    foreign=$(sed 's/@@.*//' <<<"$symbols" | grep -Ev "$ours" || true)
    [ -z "$foreign" ] ||
        fail "$soname exports symbols not of the namespace ximage3:"$'\n'"$(c++filt <<<"$foreign")"
    if grep -Fq "[$soname]" <<<"$(readelf -d "$program")"; then
        # The version needs of the program: "File: <soname>" followed by its "Name: <node>" lines.
        needs=$(readelf -V --wide "$program" | awk -v file="$soname" '
            /File:/ { infile = ($5 == file) }
            infile && /Name:/ { print $3 }')
        grep -qx "$node" <<<"$needs" ||
            fail "$(basename "$program") needs $soname but not its version $node"
    fi
done
echo "SONAMEs and symbol versions: $node, all checks passed"
