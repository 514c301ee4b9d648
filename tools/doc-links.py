#!/usr/bin/env python3
"""Holds the HTML manual to itself: every link and image of its pages leads to a file of the
manual, so that the manual as the packages ship it has no broken picture and no link into a
source tree that is not there.

Doxygen warns of an image it cannot find, but a Markdown link to a file (`[run](tools/run.sh)`)
it writes out as it is, and that breaks once the manual leaves the build tree. Links to the web
(http, https, mailto) and anchors within a page are left alone; every other href and src must
name a file under the manual's folder (an anchor after it aside).

    doc-links.py <html folder>     lists each broken link; exit status 1 when there is any
"""
import html.parser
import os
import sys
import urllib.parse


class References(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.found = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ('href', 'src') and value:
                self.found.append((tag, value))


def main(folder):
    folder = os.path.abspath(folder)
    broken = []
    pages = 0
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith('.html'):
                continue
            pages += 1
            page = os.path.join(root, name)
            parser = References()
            with open(page, encoding='utf-8', errors='replace') as f:
                parser.feed(f.read())
            for tag, value in parser.found:
                target = urllib.parse.urlsplit(value)
                if target.scheme in ('http', 'https', 'mailto') or value.startswith('#') or \
                        target.scheme == 'javascript':
                    continue
                if target.scheme or target.netloc:
                    broken.append(f'{os.path.relpath(page, folder)}: <{tag}> leaves the manual: '
                                  f'{value}')
                    continue
                path = os.path.normpath(os.path.join(os.path.dirname(page),
                                                     urllib.parse.unquote(target.path)))
                if not path.startswith(folder + os.sep) or not os.path.isfile(path):
                    what = 'image' if tag == 'img' else 'link'
                    broken.append(f'{os.path.relpath(page, folder)}: broken {what}: {value}')
    for line in broken:
        print(line)
    if not pages:
        print(f'no page in {folder}', file=sys.stderr)
        return 1
    if broken:
        print(f'{len(broken)} broken link(s) or image(s) (tools/doc-links.py)', file=sys.stderr)
        return 1
    print(f'{pages} pages, every link and image inside the manual')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
