#!/usr/bin/env bash
# Holds the public headers to a description of everything they declare: runs Doxygen over them
# with only what is described (cmake/Docs.cmake writes that Doxyfile) and fails on each class,
# struct, function, constructor, variable, constant, enumeration, enumerator or type name that
# has none, and on any other warning. Doxygen does not warn of enumerators, so they are looked
# up in its XML output. Doxygen reads the headers through tools/doxygen-filter.py, whose output
# has lines of its own; the list gives the line of the header itself.
#   doc-coverage.sh <doxygen> <folder with the Doxyfile>
# Python 3 (the one on PATH, or $PYTHON) reads the XML.
set -euo pipefail
doxygen=$1
dir=$(cd "$2" && pwd)
tools=$(cd "$(dirname "$0")" && pwd)
python=${PYTHON:-python3}
cd "$dir"
rm -rf undocumented.log xml
# The Doxyfile as written, plus XML (for the enumerators) in this folder.
{
    cat Doxyfile
    echo "GENERATE_XML = YES"
    echo "XML_OUTPUT = $dir/xml"
} | "$doxygen" - >/dev/null
touch undocumented.log
# Doxygen's warnings and the undescribed enumerators, at the headers' own lines.
"$python" - "$dir/xml" "$tools/doxygen-filter.py" undocumented.log >sorted.log <<'EOF'
import difflib, glob, importlib.util, os, re, sys
import xml.etree.ElementTree as ET

xml_dir, filter_path, log = sys.argv[1:4]

def text(element):
    return ''.join(element.itertext()).strip() if element is not None else ''

# The XML names files relative to the Doxyfile's STRIP_FROM_PATH.
settings = re.search(r'^STRIP_FROM_PATH\s*=\s*(\S*)', open('Doxyfile', encoding='utf-8').read(),
                     re.M)
root = settings.group(1) if settings else ''
warnings = [line for line in open(log, encoding='utf-8').read().split('\n') if line.strip()]
for path in sorted(glob.glob(os.path.join(xml_dir, '*.xml'))):
    if os.path.basename(path) == 'index.xml':
        continue
    for enum in ET.parse(path).getroot().iter('memberdef'):
        if enum.get('kind') != 'enum':
            continue
        for value in enum.findall('enumvalue'):
            if text(value.find('briefdescription')) or text(value.find('detaileddescription')):
                continue
            where = enum.find('location')
            warnings.append(f"{os.path.join(root, where.get('file'))}:{where.get('line')}: warning: Member "
                            f"{text(value.find('name'))} (enumerator) of enumeration "
                            f"{text(enum.find('name'))} is not documented.")

spec = importlib.util.spec_from_file_location('doxygen_filter', filter_path)
doxygen_filter = importlib.util.module_from_spec(spec)
spec.loader.exec_module(doxygen_filter)
line_maps = {}

def source_line(path, line):
    """The header's line that the filter's output line `line` (1-based) comes from."""
    if path not in line_maps:
        def code(lines):
            return [l.split('//')[0].strip() for l in lines]
        source = open(path, encoding='utf-8').read().split('\n')
        shown = doxygen_filter.filter_header(path).split('\n')
        matcher = difflib.SequenceMatcher(None, code(source), code(shown), autojunk=False)
        mapping = {}
        for i, j, size in matcher.get_matching_blocks():
            for k in range(size):
                mapping[j + k] = i + k
        line_maps[path] = mapping
    mapping = line_maps[path]
    shown = line - 1
    while shown >= 0 and shown not in mapping:
        shown -= 1
    return mapping[shown] + 1 if shown >= 0 else line

found = set()
for warning in warnings:
    m = re.match(r'^(.+?\.h):(\d+):(.*)$', warning)
    if m and os.path.isfile(m.group(1)):
        warning = f'{m.group(1)}:{source_line(m.group(1), int(m.group(2)))}:{m.group(3)}'
    found.add(warning)
for warning in sorted(found):
    print(warning)
EOF
if [ -s sorted.log ]; then
    {
        echo "undescribed declarations: $(grep -c 'is not documented\.$' sorted.log || true);" \
            "other warnings: $(grep -vc 'is not documented\.$' sorted.log || true)" \
            "(in $dir/sorted.log)"
        cat sorted.log
        echo "Describe each with a // comment block right above it, or a trailing // comment on" \
            "its line (tools/doxygen-filter.py shows them to Doxygen)."
    } >&2
    exit 1
fi
echo "every public class, member, constant, enumerator and type name is described"
