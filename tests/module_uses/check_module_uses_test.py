#!/usr/bin/env python3
"""check_module_uses.py run on a small source tree of three modules: base <- middle <- top.

top names only middle in its USES, so an include of a base header from top compiles (through middle's
public link) and must still be refused.
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().with_name("check_module_uses.py")

CMAKE = """\
function(zorvel_module name)
    cmake_parse_arguments(M "" "" "SOURCES;USES;LIBRARIES" ${ARGN})
endfunction()
# zorvel_module(ghost SOURCES ghost.cpp USES base)
zorvel_module(base SOURCES base.cpp LIBRARIES ${BASE_LIBRARIES})
zorvel_module(middle SOURCES a.cpp
              ${MIDDLE_SOURCES} b.cpp # the sources of this system; USES top would be a fault
              USES base
              LIBRARIES Threads::Threads)
  zorvel_module(top SOURCES "top.cpp" USES middle)
"""

FILES = {
    "src/base/base.h": "#pragma once\n#include <string>\n",
    "src/base/base.cpp": '#include "base/base.h"\n',
    "src/middle/a.h": "#pragma once\n#include <base/base.h>\n",
    "src/middle/a.cpp": '#include "middle/a.h"\n#include "base/base.h"\n#include <boost/asio.hpp>\n',
    "src/middle/b.cpp": '#include "version.h"\n// #include "top/top.h" once, no more\n',
    "src/top/top.cpp": '#include "middle/a.h"\n',
}


def write_tree(root, cmake=CMAKE, extra=None):
    files = dict(FILES, **(extra or {}))
    (root / "CMakeLists.txt").write_text(cmake)
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def run(root):
    result = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class ModuleUsesTest(unittest.TestCase):
    def test_tree_within_uses_passes_and_counts_every_include(self):
        with tempfile.TemporaryDirectory() as scratch:
            write_tree(pathlib.Path(scratch))
            code, output = run(scratch)
        self.assertEqual(code, 0, output)
        # middle/a.h and middle/a.cpp include base, top.cpp includes middle; the commented-out
        # include and the ones of no module do not count.
        self.assertIn("3 modules, 3 includes of another module", output)

    def test_include_outside_uses_fails_naming_file_include_and_module(self):
        cases = [
            # reached only through middle's link
            ("src/top/reach.cpp", '#include "base/base.h"\n',
             'src/top/reach.cpp:1: #include "base/base.h": module top does not name base in its USES '
             "(middle)"),
            # against the arrows, from a header in a subfolder, angle brackets and a spaced directive
            ("src/middle/detail/x.h", "#pragma once\n#  include <top/top.h>\n",
             "src/middle/detail/x.h:2: #include <top/top.h>: module middle does not name top in its USES "
             "(base)"),
            ("src/base/up.cpp", '#include "middle/a.h"\n',
             'src/base/up.cpp:1: #include "middle/a.h": module base does not name middle in its USES '
             "(empty)"),
        ]
        for name, text, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                write_tree(pathlib.Path(scratch), extra={name: text})
                code, output = run(scratch)
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)
                self.assertIn("1 include(s) of another module outside USES", output)

    def test_declarations_it_cannot_check_are_refused(self):
        cases = [
            ("stray folder", CMAKE, {"src/stray/s.cpp": '#include "base/base.h"\n'},
             "src/ folders with no zorvel_module call: stray"),
            ("variable in USES", CMAKE.replace("USES middle", "USES ${TOP_USES}"), {},
             "USES of module top holds ${TOP_USES}"),
            ("unknown module in USES", CMAKE.replace("USES middle", "USES middle nowhere"), {},
             "module top uses nowhere, which is no module"),
            ("unclosed call", CMAKE.replace('"top.cpp" USES middle)', '"top.cpp" USES middle'), {},
             "has no closing parenthesis"),
        ]
        for label, cmake, extra, expected in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as scratch:
                write_tree(pathlib.Path(scratch), cmake, extra)
                code, output = run(scratch)
                self.assertEqual(code, 2, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
