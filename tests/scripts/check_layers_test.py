#!/usr/bin/env python3
"""scripts/check-layers.py on copies of the tree with one deliberate fault each."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = REPOSITORY / "scripts" / "check-layers.py"


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.scratch.name)
        shutil.copytree(REPOSITORY / "src", self.root / "src")
        (self.root / "docs").mkdir()
        shutil.copy(REPOSITORY / "docs" / "ARCHITECTURE.md", self.root / "docs")

    def tearDown(self):
        self.scratch.cleanup()

    def run_check(self):
        result = subprocess.run([sys.executable, str(SCRIPT), "--root", str(self.root)],
                                capture_output=True, text=True, check=False)
        return result.returncode, result.stderr

    def add_line(self, path, line):
        file = self.root / "src" / path
        file.write_text(line + "\n" + file.read_text(encoding="utf-8"), encoding="utf-8")

    def test_the_tree_keeps_the_rule(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_faults_fail_it_and_are_named(self):
        cases = [
            ("a core header includes a settings header",
             "device/pacer.h", '#include "settings/settings_model.h"',
             'src/device/pacer.h: includes "settings/settings_model.h"'),
            ("the HID layer reaches the emulator",
             "platform/hid/remote_backend.cpp", '#include "emulator/emulator_backend.h"',
             "row `platform/hid/`"),
            ("a header of a folder that allows only one header of another",
             "isp/chip_table.cpp", '#include "device/gmlib.h"', 'includes "device/gmlib.h"'),
            ("the skin reaches the pages",
             "skin/skin_store.cpp", '#include "pages/family_layout.h"', "row `skin/`"),
            ("Qt in the core", "settings/texts.cpp", "#include <QString>",
             "includes <QString>"),
            ("the transport includes the commands built on it",
             "device/gmlib.cpp", '#include "device/commands.h"',
             "include cycle between src/device/commands, src/device/gmlib"),
        ]
        for name, path, line, message in cases:
            with self.subTest(name):
                original = (self.root / "src" / path).read_text(encoding="utf-8")
                self.add_line(path, line)
                status, errors = self.run_check()
                self.assertEqual(status, 1)
                self.assertIn(message, errors)
                (self.root / "src" / path).write_text(original, encoding="utf-8")
                self.assertEqual(self.run_check(), (0, ""))

    def test_a_folder_without_a_row_fails_it(self):
        (self.root / "src" / "gadget").mkdir()
        (self.root / "src" / "gadget" / "gadget.h").write_text("#pragma once\n")
        status, errors = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn("src/gadget/gadget.h: no row of the layer table", errors)

    def test_a_header_include_loop_fails_it_anywhere(self):
        self.add_line("cli/json.h", '#include "cli/console.h"')
        self.add_line("cli/console.h", '#include "cli/json.h"')
        status, errors = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn("include cycle between src/cli/console.h, src/cli/json.h", errors)


if __name__ == "__main__":
    unittest.main()
