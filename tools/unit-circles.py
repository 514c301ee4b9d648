#!/usr/bin/env python3
"""Include circles between the units of a folder tree (a unit: X.h and X.cpp in one folder).

Prints each strongly connected set of more than one unit, largest first, named from FOLDER.
With --check the exit status is 1 when there is a circle, but for those --allow names (each
--allow the exact units of one circle, from FOLDER, without the extension); else it is 0. With --reach FROM TO...,
prints the units named TO (by file stem) that the unit named FROM reaches through its includes.

    python3 tools/unit-circles.py . platform
    python3 tools/unit-circles.py . platform --check --allow graphics/TBitmap graphics/TCanvas
    python3 tools/unit-circles.py . platform --reach TButton TApplication TForm
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_units(root, top):
    """{unit: set of units it includes}, a unit being a path from root without its extension."""
    files = {}
    for folder, _, names in os.walk(os.path.join(root, top)):
        for name in names:
            if name.endswith(('.h', '.cpp', '.hpp')):
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), errors='replace') as f:
                    files[path] = f.read()
    unit = lambda p: os.path.splitext(p)[0]
    edges = {unit(p): set() for p in files}
    for path, text in files.items():
        for target in INCLUDE.findall(text):
            # From the checkout's root, else beside the includer, else any file of that ending.
            beside = os.path.normpath(os.path.join(os.path.dirname(path), target))
            found = [target] if target in files else [beside] if beside in files else [
                q for q in files if q.endswith('/' + target)]
            if found and unit(found[0]) != unit(path):
                edges[unit(path)].add(unit(found[0]))
    return edges


def circles(edges):
    """The strongly connected sets of more than one unit (Tarjan's), largest first."""
    index, low, stack, on, out = {}, {}, [], set(), []

    def strong(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in edges[v]:
            if w not in index:
                strong(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                out.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            strong(v)
    return sorted(out, key=len, reverse=True)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('root')
    parser.add_argument('folder')
    parser.add_argument('--check', action='store_true')
    parser.add_argument('--allow', nargs='+', action='append', default=[], metavar='UNIT')
    parser.add_argument('--reach', nargs='+', metavar='NAME')
    args = parser.parse_args(argv)
    edges = read_units(args.root, args.folder)

    if args.reach:
        source, targets = args.reach[0], set(args.reach[1:])
        seen, todo = set(), [u for u in edges if os.path.basename(u) == source]
        while todo:
            for w in edges[todo.pop()]:
                if w not in seen:
                    seen.add(w)
                    todo.append(w)
        print(' '.join(sorted(os.path.basename(u) for u in seen
                              if os.path.basename(u) in targets)))
        return 0

    allowed = [set(a) for a in args.allow]
    status = 0
    for circle in circles(edges):
        names = [os.path.relpath(u, args.folder) for u in circle]
        ok = set(names) in allowed
        print(len(names), ' '.join(names) + ('' if ok or not args.check else '  (not allowed)'))
        if args.check and not ok:
            status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
