#!/usr/bin/env python3
"""Shows Doxygen our headers' plain // comments as the documentation they are.

The house style documents a header with // comments: the comment that opens the file describes
the file (and its class, when the class has none of its own), a comment block right above a
declaration describes it and the declarations that follow it without a blank line, a // comment
after code on the same line describes that line's member. Doxygen reads only ///, so this
filter (INPUT_FILTER) rewrites those comments, escapes what Doxygen would take for commands or
markup, and leaves everything else as it is: a header is documented the moment it is written.

    doxygen-filter.py <header>     the header as Doxygen should read it, on stdout
"""
import os
import re
import sys

COMMENT = re.compile(r'^(\s*)//(?!/)\s?(.*)$')
TRAILING = re.compile(r'^(\s*[^\s/].*?;.*?|\s*[^\s/].*?,\s*|\s*[A-Za-z_][A-Za-z0-9_]*\s*(=\s*[^,]*)?,?)\s+//(?!/)\s?(.*)$')
TYPE_DECL = re.compile(r'^(class|struct)\s+(?:[A-Z0-9_]+_API\s+)?([A-Za-z_][A-Za-z0-9_]*)\b[^;]*$')
MEMBER_GROUP_EXCLUDED = re.compile(r'^(class|struct|enum|union|template|using|namespace)\b')
CODE_SPAN = re.compile(r'(`[^`]*`)')
# `class FontResource; // ...`: Doxygen documents no forward declaration, and hands a ///< after
# one to the next class it meets, so such a comment stays a plain one.
FORWARD_DECL = re.compile(r'^\s*(class|struct|union)\s+[A-Za-z_][A-Za-z0-9_]*\s*;')


def escape(text):
    """Doxygen commands, links and HTML out of prose; code spans stay as written."""
    parts = CODE_SPAN.split(text)
    for i in range(0, len(parts), 2):
        part = parts[i]
        part = re.sub(r'([\\@<>#$%&"])', r'\\\1', part)
        parts[i] = part
    return ''.join(parts)


def doc(indent, text):
    return f'{indent}/// {escape(text)}'.rstrip()


def filter_header(path):
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    out = []
    stem = os.path.splitext(os.path.basename(path))[0]
    # The opening comment: the file's description.
    file_doc = []
    i = 0
    while i < len(lines) and COMMENT.match(lines[i]):
        file_doc.append(COMMENT.match(lines[i]).group(2))
        i += 1
    if file_doc:
        out.append('/// \\file')
        out.extend(doc('', t) for t in file_doc)
    else:
        out.append('/// \\file')
    # Keep the line numbers of the source for the rest: the opening comment's lines are
    # replaced one for one (plus the \file line, which takes the place of none).
    out = out[:1] + out[1:]
    block = []  # a pending comment block: (indent, text) lines
    group = None  # the indent of an open member group
    depth = 0  # the braces opened since the group opened
    for line in lines[i:]:
        m = COMMENT.match(line)
        stripped = line.strip()
        if group is not None:
            indent = len(line) - len(line.lstrip())
            code = line.split('//')[0]
            depth += code.count('{') - code.count('}')
            # Ends at a blank line, a comment, an access label or the brace that closes the
            # scope the group is in.
            if m or not stripped or indent < len(group) or depth < 0 or \
                    stripped.endswith(':') and \
                    stripped.rstrip(':') in ('public', 'private', 'protected'):
                out.append(f'{group}///@}}')
                group = None
        if m:
            block.append((m.group(1), m.group(2)))
            continue
        if block:
            attaches = stripped and not stripped.startswith(('#', '}', 'public:', 'private:',
                                                             'protected:', 'namespace'))
            if attaches:
                # The comment speaks for every declaration up to the next blank line: a group
                # whose first member it documents. It goes above the group's opening, right on
                # the member: below it, after a blank line or an access label, Doxygen takes it
                # for the group's own text and gives the members no summary.
                out.extend(doc(ind, t) for ind, t in block)
                if not MEMBER_GROUP_EXCLUDED.match(stripped):
                    group = block[0][0]
                    code = line.split('//')[0]
                    depth = code.count('{') - code.count('}')
                    out.append(f'{group}///@{{')
            else:
                out.extend(f'{ind}// {t}'.rstrip() for ind, t in block)
            block = []
        elif file_doc:
            t = TYPE_DECL.match(line)
            if t and stem.lower() in t.group(2).lower():
                out.extend(doc('', text) for text in file_doc)
        m = TRAILING.match(line)
        if m and not stripped.startswith(('}', '#')) and not FORWARD_DECL.match(line):
            code = line[:line.index('//', len(m.group(1)))].rstrip()
            out.append(f'{code} ///< {escape(m.group(3))}'.rstrip())
            continue
        out.append(line)
    out.extend(f'{ind}// {t}' for ind, t in block)
    if group is not None:
        out.append(f'{group}///@}}')
    return '\n'.join(out)


if __name__ == '__main__':
    sys.stdout.write(filter_header(sys.argv[1]))
