#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks every relative link in README.md and docs/*.md.

Usage: docs/check_links.py [--allow-missing PATH]...

A link's file must exist (relative to the document that holds it), and a link's anchor
(`file.md#heading` or `#heading`) must name a heading of that Markdown file, spelt as GitHub
makes its anchors. Links to other sites (http:, https:, mailto:) are not followed; links inside
code are not links. PATH given with --allow-missing (relative to the repository) may be absent,
for a document that is on its way. Prints each broken link and exits 1 when there is one.
"""

import argparse
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
INLINE_CODE = re.compile(r"(`+)(?:(?!\1).)+?\1")


def prose_lines(text):
    """The lines outside fenced code blocks, with their numbers."""
    fenced = None
    for number, line in enumerate(text.splitlines(), 1):
        match = FENCE.match(line)
        if match:
            if fenced is None:
                fenced = match.group(1)
            elif match.group(1) == fenced:
                fenced = None
            continue
        if fenced is None:
            yield number, line


def slug(heading):
    """GitHub's anchor for a heading: links and code marks dropped, lower case, punctuation
    gone, spaces as hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.replace("`", "").replace("*", "").lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        seen = {}
        found = set()
        for _, line in prose_lines(path.read_text(encoding="utf-8")):
            match = HEADING.match(line)
            if not match:
                continue
            base = slug(match.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
        cache[path] = found
    return cache[path]


def broken_links(document, allowed_missing):
    for number, line in prose_lines(document.read_text(encoding="utf-8")):
        for match in LINK.finditer(INLINE_CODE.sub("", line)):
            target = match.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.IGNORECASE):
                continue
            file_part, _, anchor = target.partition("#")
            path = (document.parent / file_part).resolve() if file_part else document
            where = f"{document.relative_to(ROOT)}:{number}: {target}"
            if not path.exists():
                if path not in allowed_missing:
                    yield f"{where}: no such file"
                continue
            if anchor and path.suffix == ".md" and anchor not in anchors(path):
                yield f"{where}: no heading with anchor #{anchor}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--allow-missing", action="append", default=[], metavar="PATH")
    args = parser.parse_args()
    allowed_missing = {(ROOT / p).resolve() for p in args.allow_missing}
    documents = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
    problems = [p for d in documents for p in broken_links(d, allowed_missing)]
    for problem in problems:
        print(f"check_links: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
