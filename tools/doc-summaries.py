#!/usr/bin/env python3
"""Finds a description that lands on a declaration it does not describe.

tools/doxygen-filter.py gives a // comment block to the declaration below it and to every one
that follows it without a blank line (a member group: Left, SetLeft, Top, SetTop under "The
bounds ..."); Doxygen then shows the block on each member of the group that has no comment of its
own. That is right for a getter and its setter, for overloads and for a block written for all
of them, and wrong when a declaration was merely written under its neighbour: `ApplyBounds`
shown with the text of `BoundsChangedByWindow` above it.

A member M of a group, not the first (F), takes F's block over when it has no comment of its own
and is not deleted. That is a fault when M is not F's kin (the same name, or one with
Set/Get/~ before it: Name, SetName; TForm, ~TForm), the block does not name M (as written, or as
a parameter: existingKept for ExistingKept), and the block shows whose it is:

  - it names F, its own subject ("Size in points; Size and Height ..." over Style, Charset),
    opens with F's name as a verb ("Closes the window as the user would" above Close, over
    SetVisible), or F is a constructor (its block tells how the object is made), or
  - it opens with the name of another declaration of the public headers, written as code
    ("Caption, FocusControl ... and those of TControl." over Loaded): in backticks, with () or
    ::, or in CamelCase, as a capitalised word of prose ("Size in pixels") is not.

A block that names its group's later members ("... FindComponent finds one by its name" over
ComponentCount, Components, FindComponent) or other declarations further on (Right - Left and
Bottom - Top" over Width, Height) is a cross-reference, not a fault.

    doc-summaries.py <header>...     one line per fault; exit status 1 when there is any
"""
import importlib.util
import os
import re
import sys

IDENT = r'[A-Za-z_][A-Za-z0-9_]*'
KIN_PREFIX = re.compile(r'^(~|Set(?=[A-Z])|Get(?=[A-Z]))')


def load_filter():
    here = os.path.dirname(os.path.abspath(__file__))
    spec = importlib.util.spec_from_file_location('doxygen_filter',
                                                  os.path.join(here, 'doxygen-filter.py'))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def code_of(line):
    """The line without its comment (/// and ///< included) and without string literals."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split('//')[0]


def declared_name(statement):
    """The name a declaration statement declares: a function's, a variable's, a type's."""
    text = re.sub(r'\s+', ' ', statement).strip()
    if not text or text.startswith(('#', 'public:', 'private:', 'protected:', 'namespace')):
        return None
    # Template argument lists out of the way (nested ones too).
    while True:
        shorter = re.sub(r'<[^<>()]*>', '', text)
        if shorter == text:
            break
        text = shorter
    text = re.sub(r'^template\s*', '', text)
    operator = re.search(r'\boperator\s*([^\s(]+|\(\))\s*\(', text)
    if operator:
        return 'operator' + operator.group(1)
    paren = text.find('(')
    equals = text.find('=')
    if paren >= 0 and (equals < 0 or paren < equals):
        names = re.findall(r'~?' + IDENT, text[:paren])
    else:
        end = re.search(r'[=;{\[]|(?<!:):(?!:)', text)
        names = re.findall(IDENT, text[:end.start() if end else len(text)])
    names = [n for n in names if n not in ('const', 'override', 'final', 'noexcept')]
    return names[-1] if names else None


def statements(lines, start, stop):
    """The declarations of lines[start:stop] at the group's own level: (first line, text, own
    comment, deleted) each; a member's body and a nested scope count as part of it."""
    found = []
    depth = 0
    current = None
    for index in range(start, stop):
        line = lines[index]
        code = code_of(line)
        if current is None:
            if not code.strip():
                continue
            current = {'line': index, 'text': '', 'own': False}
        current['text'] += ' ' + code
        current['own'] = current['own'] or '///<' in line
        for char in code:
            if char in '{(':
                depth += 1
            elif char in '})':
                depth -= 1
        stripped = code.strip()
        if depth <= 0 and (stripped.endswith((';', '}')) or stripped.endswith('{}')):
            depth = 0
            current['deleted'] = re.search(r'=\s*delete\s*;?\s*$', current['text']) is not None
            found.append(current)
            current = None
    return found


def stem(name):
    return KIN_PREFIX.sub('', name)


def names(block, identifier):
    """Whether the block's text names the identifier: as written, or as the parameter of that
    name (existingKept for ExistingKept) when it has more than one word in it."""
    if re.search(r'(?<![A-Za-z0-9_])' + re.escape(identifier) + r'(?![A-Za-z0-9_])', block):
        return True
    parameter = identifier[:1].lower() + identifier[1:]
    return parameter != parameter.lower() and \
        re.search(r'(?<![A-Za-z0-9_])' + re.escape(parameter) + r'(?![A-Za-z0-9_])', block)


def opening_name(block, declared):
    """The declaration a block opens with, written as code: the first of the names listed
    before its prose ("Caption, FocusControl (...)") that is in backticks, followed by ( or ::,
    or in CamelCase (FocusControl, TGraphic), and declared in the headers. A capitalised word of
    prose ("Size in pixels", "Right - Left") is none."""
    lead = re.match(r'^((?:`?~?' + IDENT + r'(?:\(\))?`?(?:::' + IDENT + r')*(?:,\s*|\s+and\s+))*'
                    r'`?~?' + IDENT + r'(?:\(\))?`?(?:::' + IDENT + r')*)', block)
    if not lead:
        return None
    for word in re.finditer(r'(`?)(~?' + IDENT + r')(\(\)|::)?', lead.group(1)):
        name = word.group(2)
        code_like = word.group(1) or word.group(3) or \
            re.search(r'[a-z0-9][A-Z]|[A-Z]{2}[a-z]|_', name)
        if code_like and name in declared:
            return name
    return None


def opens_with_verb(block, name):
    """Whether the block opens with the function's name, or its first word, as a verb:
    "Closes the window" above Close, "Fills the rectangle" above FillRect."""
    first = re.match(r'[A-Za-z]+', block)
    head = re.match(r'[A-Z]?[a-z]+', name)
    if not first or not head:
        return False
    verb = first.group(0).lower()
    return any(verb in (word + 's', word + 'es') for word in (name.lower(), head.group(0).lower()))


def is_constructor(text, name, classes):
    """A constructor's declaration: the class's name with nothing but explicit before it."""
    return name in classes and re.match(r'^\s*(explicit\s+)?' + re.escape(name) + r'\s*\(', text)


def groups(filtered):
    """The member groups of a filtered header: (block text, its declarations) each."""
    lines = filtered.split('\n')
    index = 0
    while index < len(lines):
        if lines[index].strip() != '///@{':
            index += 1
            continue
        # The block stands right above the group's opening.
        above = index - 1
        block = []
        while above >= 0 and lines[above].strip().startswith('///') and \
                lines[above].strip() not in ('///@{', '///@}'):
            block.insert(0, lines[above].strip()[3:].strip())
            above -= 1
        first = index + 1
        stop = first
        while lines[stop].strip() != '///@}':
            stop += 1
        yield ' '.join(block).replace('\\', ''), statements(lines, first, stop), lines
        index = stop + 1


def source_line(source, text, after):
    """The header's line (1-based) holding a declaration's first line, searched from `after`."""
    wanted = text.strip()
    for number in range(after, len(source)):
        if source[number].split('//')[0].strip() == wanted:
            return number + 1
    return after + 1


def main(paths):
    doxygen_filter = load_filter()
    filtered = {path: doxygen_filter.filter_header(path) for path in paths}
    # Every name the public headers declare, for a block that opens with one.
    declared = set()
    classes = set()
    for path, text in filtered.items():
        for line in text.split('\n'):
            code = code_of(line).strip()
            name = declared_name(code) if code.endswith((';', '{', '}', ',', ')')) else None
            if name:
                declared.add(name)
        classes.update(re.findall(r'^\s*(?:class|struct)\s+(?:[A-Z0-9_]+_API\s+)?(' + IDENT + ')', text,
                                  re.M))
        declared.update(re.findall(r'^\s*(?:class|struct|enum(?: class)?)\s+(?:[A-Z0-9_]+_API\s+)?(' +
                                   IDENT + ')', text, re.M))
    faults = []
    for path in paths:
        source = open(path, encoding='utf-8').read().split('\n')
        after = 0
        for block, members, lines in groups(filtered[path]):
            if not members:
                continue
            first_name = declared_name(members[0]['text'])
            if not first_name:
                continue
            opening = opening_name(block, declared)
            seen = [first_name]
            for member in members[1:]:
                name = declared_name(member['text'])
                if not name:
                    continue
                kin = any(stem(name) == stem(other) for other in seen)
                seen.append(name)
                if member['own'] or member['deleted'] or kin:
                    continue
                if names(block, name) or stem(name) != name and names(block, stem(name)):
                    continue
                if names(block, first_name) or stem(first_name) != first_name and \
                        names(block, stem(first_name)) or \
                        opens_with_verb(block, first_name) or \
                        is_constructor(members[0]['text'], first_name, classes):
                    subject = first_name
                elif opening and stem(opening) != stem(name):
                    subject = opening
                else:
                    continue
                line = source_line(source, lines[member['line']].split('//')[0], after)
                after = line
                faults.append(f'{path}:{line}: {name} takes over the comment above {first_name}, '
                              f'which speaks of {subject}, not of {name}: give {name} a comment '
                              f'of its own, or a blank line before it')
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} declaration(s) described by a neighbour\'s comment '
              '(tools/doc-summaries.py)', file=sys.stderr)
        return 1
    print(f'no declaration of the {len(paths)} headers takes over a neighbour\'s description')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
