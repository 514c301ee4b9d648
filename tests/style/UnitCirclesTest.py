#!/usr/bin/env python3
"""tools/unit-circles.py on small trees: it reports the circles there are, by their units, and
no others; --check fails on a circle that --allow does not name.

    UnitCirclesTest.py <tools folder>
"""
import importlib.util
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__),
                                                               '..', '..', 'tools')
spec = importlib.util.spec_from_file_location('unit_circles',
                                              os.path.join(TOOLS, 'unit-circles.py'))
circles = importlib.util.module_from_spec(spec)
spec.loader.exec_module(circles)

# (what, the files with their includes, the circles reported)
CASES = [
    ('a header and its source alone', {'lib/a/X.h': [], 'lib/a/X.cpp': ['lib/a/X.h']}, []),
    ('two units, one way', {'lib/a/X.h': ['lib/a/Y.h'], 'lib/a/Y.h': []}, []),
    ('a source including back, beside it',
     {'lib/a/X.h': ['lib/a/Y.h'], 'lib/a/Y.h': [], 'lib/a/Y.cpp': ['X.h']}, [['a/X', 'a/Y']]),
    ('three across folders, and a unit outside',
     {'lib/a/X.h': ['lib/b/Y.h'], 'lib/b/Y.h': [], 'lib/b/Y.cpp': ['lib/c/Z.h'], 'lib/c/Z.h': [],
      'lib/c/Z.cpp': ['lib/a/X.h'], 'lib/c/W.h': ['lib/a/X.h']},
     [['a/X', 'b/Y', 'c/Z']]),
    ('a header of a detail folder counts as its own unit',
     {'lib/a/X.cpp': ['lib/a/detail/Y.h'], 'lib/a/detail/Y.h': ['lib/a/X.h'], 'lib/a/X.h': []},
     [['a/X', 'a/detail/Y']]),
]


def make_tree(root, files):
    for path, includes in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), 'w') as f:
            f.write(''.join(f'#include "{i}"\n' for i in includes) + '#include <vector>\n')


def run(argv):
    out = io.StringIO()
    with redirect_stdout(out):
        status = circles.main(argv)
    return status, out.getvalue()


class UnitCircles(unittest.TestCase):
    def test_reports_the_circles_there_are(self):
        for what, files, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, files)
                status, out = run([root, 'lib'])
                self.assertEqual(status, 0, 'without --check it only reports')
                reported = [line.split()[1:] for line in out.splitlines()]
                self.assertEqual(reported, expected)
                for circle in expected:
                    self.assertIn(f'{len(circle)} ' + ' '.join(circle), out)

    def test_check_fails_on_a_circle_not_allowed(self):
        files = dict(CASES[2][1])
        files.update({'lib/b/P.h': ['lib/b/Q.h'], 'lib/b/Q.cpp': ['lib/b/P.h'], 'lib/b/Q.h': []})
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files)
            for allow, status in [([], 1), (['--allow', 'a/X', 'a/Y'], 1),
                                  (['--allow', 'a/X', 'a/Y', '--allow', 'b/P', 'b/Q'], 0),
                                  (['--allow', 'a/X', '--allow', 'b/P', 'b/Q'], 1)]:
                with self.subTest(allow):
                    got, out = run([root, 'lib', '--check'] + allow)
                    self.assertEqual(got, status, out)
                    self.assertEqual('not allowed' in out, status == 1, out)


if __name__ == '__main__':
    unittest.main()
