#!/usr/bin/env python3
"""The README and the pages under docs/ hold together: every relative link and picture names a
file that exists, every #anchor a heading of the page it points into, every page in docs/ is
linked from the README, and the README opens with the saver's screenshot and animation, together
under 400 KB.

    links_test.py SOURCE_DIR
"""
import os
import re
import struct
import sys
import tempfile
import unittest

SOURCE = ""
PICTURES_LIMIT = 400 * 1024

# [text](target) and ![alt](target), the target without spaces, an optional "title" after it.
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def prose_lines(text, code_spans=""):
    """The lines of a Markdown page that are not code: fenced blocks and lines indented as code
    are left out; `code spans` within a line become what code_spans says, "" by default, or
    "text" for their text without the backticks."""
    lines = []
    fenced = False
    for line in text.splitlines():
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    ") or line.startswith("\t"):
            continue
        lines.append(re.sub(r"`([^`]*)`", r"\1" if code_spans == "text" else "", line))
    return lines


def anchors(text):
    """The anchors a Markdown renderer gives a page's headings: lower case, punctuation dropped,
    spaces as hyphens, and a repeated one numbered -1, -2, …"""
    seen = {}
    result = set()
    for line in prose_lines(text, code_spans="text"):
        match = HEADING.match(line)
        if not match:
            continue
        slug = re.sub(r"[^\w\- ]", "", match.group(2).strip().lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else f"{slug}-{count}")
    return result


def links(text):
    """Every link target of a page's prose, in order."""
    return [target for line in prose_lines(text) for target in LINK.findall(line)]


def broken_links(page):
    """The page's relative links that name no file, or no heading of the page they point into,
    each with why."""
    problems = []
    folder = os.path.dirname(page)
    for target in links(read(page)):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target):
            continue  # an address elsewhere, not a file of the repository
        path, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(folder, path)) if path else page
        if not os.path.exists(resolved):
            problems.append(f"{target}: no file {os.path.relpath(resolved, folder)}")
        elif anchor and resolved.endswith(".md") and anchor not in anchors(read(resolved)):
            problems.append(f"{target}: no heading #{anchor} in {os.path.basename(resolved)}")
        elif anchor and not resolved.endswith(".md"):
            problems.append(f"{target}: an anchor into a file that is not a page")
    return problems


def webp_frames(path):
    """How many frames an animated WebP holds (0 for a still one or another format)."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WEBP":
        return 0
    frames, offset = 0, 12
    while offset + 8 <= len(data):
        kind, size = data[offset:offset + 4], struct.unpack("<I", data[offset + 4:offset + 8])[0]
        frames += kind == b"ANMF"
        offset += 8 + size + (size & 1)
    return frames


def gif_frames(path):
    """How many image descriptors a GIF holds, counted roughly (0 for another format)."""
    with open(path, "rb") as file:
        data = file.read()
    return data.count(b"\x00\x21\xf9\x04") if data[:6] in (b"GIF87a", b"GIF89a") else 0


def pages():
    folder = os.path.join(SOURCE, "docs")
    found = [os.path.join(folder, name) for name in sorted(os.listdir(folder))
             if name.endswith(".md")]
    return [os.path.join(SOURCE, "README.md")] + found


class TheChecker(unittest.TestCase):
    """The checks themselves, on small pages of the test's own: each fault is found, and what is
    sound is not taken for a fault."""

    def test_finds_each_broken_link_and_only_those(self):
        cases = [
            ("[a](there.md)", []),
            ("[a](missing.md)", ["missing.md: no file missing.md"]),
            ("![a](images/none.png)", ["images/none.png: no file images/none.png"]),
            ("[a](there.md#a-heading)", []),
            ("[a](there.md#a-heading-1)", []),
            ("[a](there.md#nowhere)", ["there.md#nowhere: no heading #nowhere in there.md"]),
            ("[a](#first-things-first)", []),
            ("[a](#missing)", ["#missing: no heading #missing in page.md"]),
            ("[a](picture.png#part)", ["picture.png#part: an anchor into a file that is not a page"]),
            ("[a](https://example.invalid/missing.md)", []),
            ("`[a](missing.md)` in code", []),
            ("    [a](missing.md) as code", []),
        ]
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "there.md"), "w", encoding="utf-8") as file:
                file.write("# There\n\n## A heading\n\ntext\n\n## A heading\n")
            with open(os.path.join(folder, "picture.png"), "wb") as file:
                file.write(b"\x89PNG")
            page = os.path.join(folder, "page.md")
            for text, expected in cases:
                with self.subTest(text=text):
                    with open(page, "w", encoding="utf-8") as file:
                        file.write(f"# Page\n\n## First things first\n\n{text}\n")
                    self.assertEqual(broken_links(page), expected)

    def test_gives_headings_the_anchors_a_renderer_gives_them(self):
        text = ("# Vorlane\n## Quick start (fresh Debian 12 machine, as root or with sudo)\n"
                "## The user's `-images`, again\n## Notes\n## Notes\n    ## not a heading\n")
        self.assertEqual(anchors(text), {"vorlane", "notes", "notes-1",
                                         "quick-start-fresh-debian-12-machine-as-root-or-with-sudo",
                                         "the-users--images-again"})


class ThePages(unittest.TestCase):
    def test_every_relative_link_names_a_file_and_heading_that_exist(self):
        checked = 0
        for page in pages():
            with self.subTest(page=os.path.relpath(page, SOURCE)):
                self.assertEqual(broken_links(page), [])
                checked += len(links(read(page)))
        self.assertGreater(checked, 10)  # the pages were read and do link to each other

    def test_the_readme_links_every_page_in_docs(self):
        linked = {os.path.normpath(os.path.join(SOURCE, target.partition("#")[0]))
                  for target in links(read(os.path.join(SOURCE, "README.md")))}
        for page in pages()[1:]:
            with self.subTest(page=os.path.relpath(page, SOURCE)):
                self.assertIn(page, linked)

    def test_the_readme_opens_with_a_screenshot_and_an_animation_under_the_limit(self):
        readme = read(os.path.join(SOURCE, "README.md")).splitlines()
        self.assertTrue(readme[0].startswith("# "), readme[0])
        opening = []
        for line in readme[1:]:
            if not line.strip():
                if opening:
                    break
                continue
            opening.append(line)
        targets = [target for line in opening for target in LINK.findall(line)]
        self.assertTrue(all(line.startswith("![") for line in opening), opening)
        self.assertEqual(len(targets), 2, opening)
        still, moving = (os.path.join(SOURCE, target) for target in targets)
        with open(still, "rb") as file:
            self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n", still)
        self.assertGreater(max(webp_frames(moving), gif_frames(moving)), 1, moving)
        self.assertLess(os.path.getsize(still) + os.path.getsize(moving), PICTURES_LIMIT)


if __name__ == "__main__":
    SOURCE = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)
