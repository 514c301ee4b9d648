#!/usr/bin/env python3
"""The manual's own checkers on small fixtures: tools/doc-summaries.py fires on a declaration
that takes over a neighbour's comment and on nothing else, tools/doc-links.py on a link or image
that leads outside the manual.

    DocCheckersTest.py <tools folder>
"""
import importlib.util
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                               '..', '..', 'tools')


def load(name):
    spec = importlib.util.spec_from_file_location(name.replace('-', '_'),
                                                  os.path.join(TOOLS, name + '.py'))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


summaries = load('doc-summaries')
links = load('doc-links')


def run(main, argument):
    out = io.StringIO()
    with redirect_stdout(out), redirect_stderr(io.StringIO()):
        status = main(argument)
    return status, out.getvalue()


def header(members):
    return ('// A fixture.\n#pragma once\n\nnamespace ximage3 {\n\nclass TFixture {\npublic:\n' +
            members + '};\n\n} // namespace ximage3\n')


# (what, the class's members, the declarations reported as taking over a neighbour's comment)
SUMMARY_CASES = [
    ('a comment naming its own first declaration, over another',
     '    // BoundsChangedByWindow: the window moved itself.\n'
     '    void BoundsChangedByWindow(int left);\n'
     '    virtual void ApplyBounds();\n',
     {'ApplyBounds'}),
    ('its subject named later, over several',
     '    // Size in points; Size and Height describe the same thing.\n'
     '    int Size() const;\n    void SetSize(int points);\n'
     '    int Style() const;\n    void SetStyle(int style);\n',
     {'Style'}),
    ('a comment opening with another declaration in CamelCase',
     '    int FocusControl() const;\n\n'
     '    // Caption, FocusControl (a name), and those of TControl.\n'
     '    bool ReadProperty(int reader);\n    void Loaded();\n',
     {'Loaded'}),
    ('a verb of the first function',
     '    // Closes the window as the user would.\n    void Close();\n'
     '    void SetVisible(bool visible);\n',
     {'SetVisible'}),
    ("a constructor's comment over a method",
     '    // The owner-only constructor.\n    explicit TFixture(int owner);\n'
     '    bool Execute();\n',
     {'Execute'}),
    ('a getter and its setter',
     '    // The face name; SetName keeps 31 bytes of it.\n'
     '    const char* Name() const;\n    void SetName(const char* name);\n',
     set()),
    ('a group comment that names none of its members',
     "    // The bounds in the parent's client area.\n"
     '    int Left() const;\n    int Top() const;\n    int Width() const;\n',
     set()),
    ('later members named, as a cross-reference',
     '    // The components owned; FindComponent finds one by its name.\n'
     '    int ComponentCount() const;\n    int Components(int index) const;\n'
     '    int FindComponent(const char* name) const;\n',
     set()),
    ('a capitalised word of prose that is also a name',
     '    int Right = 0;\n\n'
     '    // Right - Left and Bottom - Top; negative for a reversed rectangle.\n'
     '    int Width() const;\n    int Height() const;\n',
     set()),
    ('a member with a comment of its own on its line',
     '    // Gives the control the keyboard focus.\n    void SetFocus();\n'
     '    bool Focused() const; // whether it has the focus\n',
     set()),
    ('a constructor with its destructor and deleted copies',
     '    // Opens the file; raises EFOpenError.\n    explicit TFixture(int file);\n'
     '    ~TFixture();\n    TFixture(const TFixture&) = delete;\n'
     '    TFixture& operator=(const TFixture&) = delete;\n',
     set()),
    ('a blank line between neighbours',
     '    // BoundsChangedByWindow: the window moved itself.\n'
     '    void BoundsChangedByWindow(int left);\n\n'
     '    // Moves the widget.\n    virtual void ApplyBounds();\n',
     set()),
]


class SummariesTest(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as folder:
            for what, members, expected in SUMMARY_CASES:
                with self.subTest(what):
                    path = os.path.join(folder, 'TFixture.h')
                    with open(path, 'w', encoding='utf-8') as f:
                        f.write(header(members))
                    status, out = run(summaries.main, [path])
                    reported = {line.split(': ', 1)[1].split(' takes over')[0]
                                for line in out.splitlines() if line.startswith(path + ':')}
                    self.assertEqual(reported, expected, out)
                    self.assertEqual(status, 1 if expected else 0)

    def test_line_is_the_headers_own(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'TFixture.h')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(header(SUMMARY_CASES[0][1]))
            _, out = run(summaries.main, [path])
            line = int(out.split(':')[1])
            with open(path, encoding='utf-8') as f:
                self.assertIn('ApplyBounds', f.read().split('\n')[line - 1])


# (what, a page's body, the broken references reported)
LINK_CASES = [
    ('a link into the source tree', '<a href="tools/run-demo.sh">run</a>',
     ['broken link: tools/run-demo.sh']),
    ('an image that is not there', '<img src="docs/demo.png">', ['broken image: docs/demo.png']),
    ('a link out of the folder', '<a href="../README.md">r</a>', ['broken link: ../README.md']),
    ('a file URL', '<a href="file:///etc/passwd">p</a>', ['<a> leaves the manual: file:///etc/passwd']),
    ('a page, an anchor, the web and a present image',
     '<a href="other.html#x">o</a><a href="#top">t</a><a href="https://example.org">w</a>'
     '<img src="shown.png">', []),
]


class LinksTest(unittest.TestCase):
    def test_cases(self):
        for what, body, expected in LINK_CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                for name, text in (('index.html', f'<html><body>{body}</body></html>'),
                                   ('other.html', '<html></html>'), ('shown.png', 'PNG')):
                    with open(os.path.join(folder, name), 'w', encoding='utf-8') as f:
                        f.write(text)
                status, out = run(links.main, folder)
                reported = [line.split(': ', 1)[1] for line in out.splitlines()
                            if line.startswith('index.html: ')]
                self.assertEqual(reported, expected, out)
                self.assertEqual(status, 1 if expected else 0)


if __name__ == '__main__':
    unittest.main(verbosity=2)
