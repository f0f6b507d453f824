#!/usr/bin/env python3
"""The Wayland saver's descriptions of itself agree: the options that `vorlane-wayland -help`
prints, its manual page resources/vorlane-wayland.6 and the ways of starting it that its page,
docs/wayland.md, shows.

    documentation_test.py PROGRAM VERSION SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
from documentation_test import (PICTURE_FORMATS, expect_page_renders_cleanly,  # noqa: E402
                                expect_unwritable_help_fails, help_default, help_options,
                                man_options, man_sections, one_line, read, roff_plain,
                                synopsis_options)

PROGRAM = VERSION = SOURCE = ""


def help_text():
    result = subprocess.run([PROGRAM, "-help"], capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or result.stderr:
        raise AssertionError(f"-help: status {result.returncode}, errors {result.stderr!r}")
    return result.stdout


def example_lines(lines):
    """The lines of the page's .EX … .EE examples, as they print."""
    examples = []
    inside = False
    for line in lines:
        if line == ".EX":
            inside = True
        elif line == ".EE":
            inside = False
        elif inside:
            examples.append(roff_plain(line).replace("\\(aq", "'"))
    return examples


class ManualPage(unittest.TestCase):
    def setUp(self):
        self.path = os.path.join(SOURCE, "resources", "vorlane-wayland.6")
        self.page = read(self.path)
        self.sections = man_sections(self.page)
        self.help = help_text()

    def test_has_the_sections_of_a_manual_page(self):
        for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT",
                     "EXIT STATUS", "SEE ALSO"):
            self.assertIn(name, self.sections)
        self.assertRegex(self.page.splitlines()[0], r'^\.TH VORLANE-WAYLAND 6 ')
        environment = [roff_plain(line) for line in self.sections["ENVIRONMENT"]]
        for variable in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"):
            self.assertIn(".B " + variable, environment)

    def test_lists_the_options_that_help_lists(self):
        options = help_options(self.help)
        for name in ("wallpaper", "window", "lock", "daemonize", "grace", "output", "threshold",
                     "delay", "help"):
            self.assertIn(name, options)
        self.assertEqual(man_options(self.sections["OPTIONS"]), options)
        self.assertEqual(synopsis_options(self.sections["SYNOPSIS"]), options)

    def test_states_the_defaults_that_help_states(self):
        stated = {name: help_default(self.help, name) for name in help_options(self.help)}
        stated = {name: value for name, value in stated.items() if value}
        self.assertEqual(set(stated), {"threshold", "delay", "image-change", "grace"})
        lines = [roff_plain(line) for line in self.sections["OPTIONS"]]
        for name, value in stated.items():
            with self.subTest(option=name):
                start = next(i for i, line in enumerate(lines)
                             if re.match(rf"^\.BI? -{re.escape(name)}(?=\s|$)", line))
                end = next((i for i in range(start + 1, len(lines)) if lines[i] == ".TP"),
                           len(lines))
                self.assertIn(f"default {value}", " ".join(lines[start:end]))

    def test_shows_the_ways_of_starting_it_that_the_wayland_page_shows(self):
        guide = read(os.path.join(SOURCE, "docs", "wayland.md"))
        examples = example_lines(self.sections["DESCRIPTION"])
        for wanted in ("swayidle -w timeout 300 'vorlane-wayland'",
                       "exec vorlane-wayland --wallpaper",
                       "exec-once = vorlane-wayland --wallpaper"):
            with self.subTest(example=wanted):
                self.assertIn(wanted, examples)
                self.assertIn(wanted, guide)
        locking = [line for line in examples if "swaylock" in line]
        self.assertEqual(len(locking), 1)
        self.assertIn(locking[0], guide)

    def test_renders_without_warnings(self):
        expect_page_renders_cleanly(self, self.path)


class HelpText(unittest.TestCase):
    def test_starts_with_the_program_and_its_version(self):
        first = help_text().splitlines()[0]
        self.assertEqual(first.split(" - ")[0], f"vorlane-wayland {VERSION}")

    def test_that_cannot_be_written_ends_with_status_one_and_says_so(self):
        expect_unwritable_help_fails(self, PROGRAM)

    def test_names_the_formats_the_saver_reads_as_its_manual_page_does(self):
        page = read(os.path.join(SOURCE, "resources", "vorlane-wayland.6"))
        for name, text in (("-help", help_text()), ("the manual page", page)):
            with self.subTest(text=name):
                self.assertIn(PICTURE_FORMATS, one_line(text))
                self.assertNotIn("JPEG and PNG", one_line(text))

    def test_a_bad_option_or_value_is_one_line_that_points_to_help_with_status_one(self):
        cases = [(["--bogus"], "--bogus: unknown option"),
                 (["--threshold", "-5"], "-5: not a number of pixels"),
                 (["-delay"], "-delay: needs microseconds after it"),
                 (["--output"], "--output: needs an output name after it"),
                 (["-images"], "-images: needs a value after it"),
                 (["--image-change", "soon"], "soon: not a value it takes"),
                 (["-images", ""], "-images: the folder name is empty")]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                # No compositor is needed: the command line is read before connecting.
                environment = dict(os.environ, WAYLAND_DISPLAY="/nonexistent/wayland-0")
                result = subprocess.run([PROGRAM] + arguments, capture_output=True, text=True,
                                        env=environment, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                # As the manual page says: one line, and -help has the rest.
                self.assertEqual(result.stderr, f"vorlane-wayland: {message} (see -help)\n")


if __name__ == "__main__":
    PROGRAM, VERSION, SOURCE = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
