#!/usr/bin/env python3
"""Checks that docs/architecture.md names only what exists: every file path it quotes (`src/...`,
`tests/...` and the like; a `*` stands for any name) is in the tree, and every module of its arrows list is
a zorvel_module in CMakeLists.txt, with the same USES.

    check_architecture.py <project root>
"""
import glob
import os
import re
import sys


def modules(cmake_text):
    """name -> set of USES, from the zorvel_module calls."""
    found = {}
    for call in re.finditer(r"zorvel_module\(\s*(\w+)(.*?)\)", cmake_text, re.S):
        name, rest = call.group(1), call.group(2)
        uses = re.search(r"\bUSES\b(.*?)(?:\bLIBRARIES\b|$)", rest, re.S)
        found[name] = set(uses.group(1).split()) if uses else set()
    return found


def arrows(doc_text):
    """name -> set of modules, from the arrows block that follows "The exact arrows are the `USES` lists"
    ("app ──► resources settings ...")."""
    drawn = {}
    block = re.search(r"The exact arrows are the `USES` lists.*?```\n(.*?)```", doc_text, re.S)
    if not block:
        return drawn
    for line in block.group(1).splitlines():
        m = re.match(r"^\s*([a-z, ]+?)\s+──►\s+(.*)$", line)
        if not m:
            continue
        targets = re.sub(r"\(.*\)", "", m.group(2)).split()
        for name in m.group(1).replace(",", " ").split():
            drawn[name] = set() if targets[:2] == ["no", "module"] else set(targets)
    return drawn


def main(root):
    doc = open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8").read()
    cmake = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    problems = []
    for path in sorted(set(re.findall(r"`((?:src|tests|scripts|bench|cmake|packaging|demo|docs)/[\w./*-]+)`", doc))):
        if not glob.glob(os.path.join(root, path)):
            problems.append(f"names {path}, which does not exist")
    built, drawn = modules(cmake), arrows(doc)
    if not drawn:
        problems.append("has no arrows list")
    for name, uses in sorted(drawn.items()):
        if name not in built:
            problems.append(f"draws module {name}, which CMakeLists.txt does not build")
        elif uses != built[name]:
            problems.append(f"draws {name} ──► {' '.join(sorted(uses))}, but its USES are {' '.join(sorted(built[name]))}")
    for name in sorted(set(built) - set(drawn)):
        problems.append(f"does not draw module {name}")
    for problem in problems:
        print("docs/architecture.md " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
