#!/usr/bin/env bash
# Holds the public headers to a description of every class and free function: runs Doxygen over
# them with only what is described (cmake/Docs.cmake writes that Doxyfile) and fails on each
# class, struct or free function that has none. Members, constants, enumerations and type names
# without a description of their own are counted and listed, for whoever documents them next.
#   doc-coverage.sh <doxygen> <folder with the Doxyfile>
set -euo pipefail
doxygen=$1
dir=$2
cd "$dir"
rm -f undocumented.log
"$doxygen" Doxyfile >/dev/null
sort -u undocumented.log >sorted.log
# What must be described: classes and structs (Compound), functions of a file or namespace;
# and no other kind of warning. Class members, constants, enumerations and type names are listed.
grep -E 'warning: Compound |warning: Member .* \(function\) of (file|namespace) ' sorted.log \
    >failures.log || true
grep -v 'is not documented\.$' sorted.log >>failures.log || true
echo "members, constants, enumerations and type names without a description of their own:" \
    "$(grep -c 'is not documented\.$' sorted.log || true) (in $dir/sorted.log)"
if [ -s failures.log ]; then
    echo "undescribed classes and functions, or other warnings:" >&2
    cat failures.log >&2
    exit 1
fi
echo "every public class and free function is described"
