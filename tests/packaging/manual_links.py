#!/usr/bin/env python3
"""Opens every link of the HTML files under a folder: each href and src must be an absolute http(s)
address, or lead to a file inside the folder, and a #fragment to an id (or a name) in the page it names.
Prints one line per link that leads nowhere and exits 1 when there is one, 0 otherwise.

    manual_links.py FOLDER
"""

import os
import sys
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []  # (line, attribute, value)
        self.ids = set()

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if value is None:
                continue
            if name in ("href", "src"):
                self.links.append((self.getpos()[0], name, value))
            elif name == "id" or (name == "name" and tag == "a"):
                self.ids.add(value)

    handle_startendtag = handle_starttag


def read_page(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    page.close()
    return page


def broken_links(root):
    root = os.path.realpath(root)
    pages = {}

    def page_of(path):
        if path not in pages:
            pages[path] = read_page(path)
        return pages[path]

    found = []
    html_files = sorted(
        os.path.join(folder, name)
        for folder, _, names in os.walk(root)
        for name in names
        if name.lower().endswith((".html", ".htm"))
    )
    for path in html_files:
        shown = os.path.relpath(path, root)
        for line, attribute, value in page_of(path).links:
            where = f"{shown}:{line}: {attribute}=\"{value}\""
            parts = urlsplit(value)
            if parts.scheme in ("http", "https") and parts.netloc:
                continue
            if parts.scheme or parts.netloc:
                found.append(f"{where} is no file of the folder and no http(s) address")
                continue
            if parts.path.startswith("/"):
                found.append(f"{where} is an absolute path, which only the machine it was made on has")
                continue
            target = path
            if parts.path:
                target = os.path.realpath(os.path.join(os.path.dirname(path), unquote(parts.path)))
                if os.path.commonpath([root, target]) != root:
                    found.append(f"{where} leads out of the folder")
                    continue
                if not os.path.isfile(target):
                    found.append(f"{where} leads to no file")
                    continue
            if parts.fragment:
                if not target.lower().endswith((".html", ".htm")):
                    found.append(f"{where} has a #fragment into a file that is no page")
                elif unquote(parts.fragment) not in page_of(target).ids:
                    found.append(f"{where}: {os.path.relpath(target, root)} has no id {parts.fragment}")
    return html_files, found


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: manual_links.py FOLDER", file=sys.stderr)
        return 2
    html_files, found = broken_links(argv[1])
    if not html_files:
        print(f"no HTML file under {argv[1]}")
        return 1
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
