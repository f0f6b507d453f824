#!/usr/bin/env python3
"""The saver's three descriptions of itself agree: the options that `vorlane -help` prints,
the manual page resources/vorlane.6x and the xscreensaver settings in resources/vorlane.xml; and
the xscreensaver page, docs/xscreensaver.md, gives the manual page's line for ~/.xscreensaver.

    documentation_test.py PROGRAM VERSION SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

PROGRAM = VERSION = SOURCE = ""


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def help_text():
    result = subprocess.run([PROGRAM, "-help"], capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or result.stderr:
        raise AssertionError(f"-help: status {result.returncode}, errors {result.stderr!r}")
    return result.stdout


# The picture formats the saver reads, as every description of it names them.
PICTURE_FORMATS = "JPEG, PNG, WebP, HEIC and AVIF"


def one_line(text):
    """text with its line breaks, roff font changes and runs of spaces as single spaces."""
    return re.sub(r"\s+", " ", roff_plain(text))


def expect_unwritable_help_fails(test, program):
    """-help into a full output, or with the output closed, ends with status 1 and one line on
    standard error, not status 0 with nothing said."""
    cases = [("a full output", {"stdout": subprocess.DEVNULL}, "/dev/full"),
             ("a closed output", {"stdout": subprocess.DEVNULL}, None)]
    for name, streams, target in cases:
        with test.subTest(output=name):
            def redirect(target=target):
                if target is None:
                    os.close(1)
                else:
                    descriptor = os.open(target, os.O_WRONLY)
                    os.dup2(descriptor, 1)
                    os.close(descriptor)
            result = subprocess.run([program, "-help"], stderr=subprocess.PIPE, text=True,
                                    preexec_fn=redirect, timeout=60, **streams)
            test.assertEqual(result.returncode, 1, result.stderr)
            name_of_program = os.path.basename(program)
            test.assertRegex(result.stderr,
                             rf"^{re.escape(name_of_program)}: cannot write the help text: "
                             r"[^\n]+\n$")


def help_options(text):
    """{name: argument or None} from the usage lines "  -name [ARG]   what it does"."""
    options = {}
    for line in text.splitlines():
        match = re.match(r"^  -([a-z][a-z-]*)(?: ([A-Z]+))?(?:\s{2,}|$)", line)
        if match:
            options[match.group(1)] = match.group(2).lower() if match.group(2) else None
    return options


def help_default(text, name):
    """The default that -help states for an option, or None."""
    lines = text.splitlines()
    for index, line in enumerate(lines):
        if re.match(rf"^  -{re.escape(name)}(?=\s|$)", line):
            # The description may go on in the following indented lines.
            description = line
            for more in lines[index + 1:]:
                if not re.match(r"^\s{4,}\S", more):
                    break
                description += " " + more.strip()
            match = re.search(r"default (\d+)", description)
            return match.group(1) if match else None
    return None


def roff_plain(text):
    """A roff line without its font changes and with its escaped dashes as dashes."""
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\e", "\\").replace("\\%", "")


def man_sections(page):
    """{section name: its lines}"""
    sections = {}
    current = None
    for line in page.splitlines():
        if line.startswith(".SH "):
            current = line[4:].strip().strip('"')
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return sections


def man_options(lines):
    """{name: argument or None} from the .TP entries whose tag is an option."""
    options = {}
    for tag, following in zip(lines, lines[1:]):
        if tag != ".TP":
            continue
        match = re.match(r'^\.BI? \\-([a-z\\-]+)(?: "\s*(\w+)")?$', following)
        if match:
            options[match.group(1).replace("\\-", "-")] = match.group(2)
    return options


def synopsis_options(lines):
    """{name: argument or None} from the bracketed options of the synopsis."""
    text = roff_plain(" ".join(lines))
    return {name: argument or None
            for name, argument in re.findall(r"\[-([a-z-]+)(?: (\w+))?\]", text)}


def xml_arguments(root):
    """Every command-line argument the settings program may pass, as (option, takes value)."""
    arguments = []
    for element in root.iter():
        for attribute in ("arg", "arg-set", "arg-unset"):
            value = element.get(attribute)
            if value is None:
                continue
            words = value.split()
            arguments.append((words[0], len(words) > 1 and words[1] == "%"))
    return arguments


def expect_page_renders_cleanly(test, path):
    """man renders the page, at some length, without a single warning."""
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ="")
    result = subprocess.run(
        ["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path],
        capture_output=True, text=True, env=environment, timeout=60)
    test.assertEqual(result.returncode, 0, result.stderr)
    test.assertEqual(result.stderr, "")
    test.assertGreater(len(result.stdout), 1000)


class ManualPage(unittest.TestCase):
    def setUp(self):
        self.page = read(os.path.join(SOURCE, "resources", "vorlane.6x"))
        self.sections = man_sections(self.page)
        self.help = help_text()

    def test_has_the_sections_of_a_hack_manual(self):
        for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT",
                     "EXIT STATUS", "SEE ALSO"):
            self.assertIn(name, self.sections)
        self.assertRegex(self.page.splitlines()[0], r'^\.TH VORLANE 6x ')
        self.assertIn(".BR xscreensaver (1)", self.sections["SEE ALSO"][0])
        environment = [roff_plain(line) for line in self.sections["ENVIRONMENT"]]
        for variable in ("DISPLAY", "XSCREENSAVER_WINDOW"):
            self.assertIn(".B " + variable, environment)

    def test_lists_the_options_that_help_lists(self):
        options = help_options(self.help)
        self.assertIn("help", options)
        self.assertIn("window-id", options)
        self.assertEqual(man_options(self.sections["OPTIONS"]), options)
        self.assertEqual(synopsis_options(self.sections["SYNOPSIS"]), options)

    def test_states_the_defaults_that_help_states(self):
        stated_defaults = {name: help_default(self.help, name) for name in help_options(self.help)}
        stated_defaults = {name: value for name, value in stated_defaults.items() if value}
        self.assertIn("delay", stated_defaults)
        for name, stated in stated_defaults.items():
            with self.subTest(option=name):
                lines = [roff_plain(line) for line in self.sections["OPTIONS"]]
                start = next(i for i, line in enumerate(lines)
                             if re.match(rf"^\.BI? -{re.escape(name)}(?=\s|$)", line))
                end = next((i for i in range(start + 1, len(lines)) if lines[i] == ".TP"),
                           len(lines))
                self.assertIn(f"default {stated}", " ".join(lines[start:end]))

    def test_gives_the_line_for_xscreensaver_that_the_xscreensaver_page_gives(self):
        guide = read(os.path.join(SOURCE, "docs", "xscreensaver.md"))
        guide_lines = re.findall(r"^\s+(GL:.*)$", guide, re.MULTILINE)
        self.assertEqual(len(guide_lines), 1, guide_lines)
        example = self.sections["DESCRIPTION"]
        page_lines = [roff_plain(line) for line in example if line.startswith("GL:")]
        self.assertEqual(page_lines, guide_lines)

    def test_renders_without_warnings(self):
        expect_page_renders_cleanly(self, os.path.join(SOURCE, "resources", "vorlane.6x"))


class HelpText(unittest.TestCase):
    def test_starts_with_the_program_and_its_version(self):
        first = help_text().splitlines()[0]
        self.assertEqual(first.split(" - ")[0], f"vorlane {VERSION}")

    def test_that_cannot_be_written_ends_with_status_one_and_says_so(self):
        expect_unwritable_help_fails(self, PROGRAM)


class PictureFormats(unittest.TestCase):
    def test_every_description_names_the_formats_the_saver_reads(self):
        root = ElementTree.parse(os.path.join(SOURCE, "resources", "vorlane.xml")).getroot()
        texts = [("-help", help_text()),
                 ("the settings' description", root.findtext("_description")),
                 ("the manual page", read(os.path.join(SOURCE, "resources", "vorlane.6x")))]
        for name, text in texts:
            with self.subTest(text=name):
                self.assertIn(PICTURE_FORMATS, one_line(text))
                self.assertNotIn("JPEG and PNG", one_line(text))


class SettingsDescription(unittest.TestCase):
    def setUp(self):
        self.root = ElementTree.parse(os.path.join(SOURCE, "resources", "vorlane.xml")).getroot()
        self.help = help_text()

    def test_names_the_saver_and_runs_it_on_the_window_it_is_given(self):
        self.assertEqual(self.root.tag, "screensaver")
        self.assertEqual(self.root.get("name"), "vorlane")
        self.assertEqual(self.root.get("_label"), "Vorlane")
        commands = [element.get("arg") for element in self.root.findall("command")]
        self.assertEqual(commands, ["--root"])
        self.assertTrue(self.root.findtext("_description").strip())

    def test_passes_only_options_that_help_lists(self):
        options = help_options(self.help)
        arguments = xml_arguments(self.root)
        self.assertGreaterEqual(len(arguments), 4)
        for option, takes_value in arguments:
            with self.subTest(option=option):
                self.assertRegex(option, r"^--?[a-z]")
                name = option.lstrip("-")
                self.assertIn(name, options)
                self.assertEqual(takes_value, options[name] is not None)

    def test_sliders_start_at_the_default_that_help_states(self):
        sliders = self.root.findall("number")
        self.assertTrue(sliders)
        for slider in sliders:
            name = slider.get("arg").split()[0].lstrip("-")
            with self.subTest(option=name):
                self.assertEqual(slider.get("default"), help_default(self.help, name))
                self.assertLessEqual(int(slider.get("low")), int(slider.get("default")))
                self.assertLessEqual(int(slider.get("default")), int(slider.get("high")))


if __name__ == "__main__":
    PROGRAM, VERSION, SOURCE = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
