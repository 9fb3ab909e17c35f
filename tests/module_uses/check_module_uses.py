#!/usr/bin/env python3
"""Checks that every module names in USES each module whose headers it includes.

The modules are the zorvel_module(name SOURCES ... USES ... LIBRARIES ...) calls of CMakeLists.txt, and
src/<name>/ holds each one's sources. A module's headers are included as "<module>/<file>.h"; an include
of another module's header is accepted only when that module is in the includer's USES. Reaching a
module through a transitive link compiles, but then USES no longer tells what a module depends on.

    check_module_uses.py [ROOT]     ROOT: the source tree (default: the one this file is in)

Prints one line per include outside USES (file, line, include, module) and exits 1 when there is any;
exits 2 when the declarations cannot be read.
"""

import pathlib
import re
import sys

KEYWORDS = ("SOURCES", "USES", "LIBRARIES")
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl", ".ipp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


class DeclarationError(Exception):
    pass


def strip_comments(text):
    """CMake text without its comments (line and bracket comments), quoted arguments kept whole."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            end = i + 1
            while end < len(text) and text[end] != '"':
                end += 2 if text[end] == "\\" else 1
            out.append(text[i : end + 1])
            i = end + 1
        elif c == "#":
            bracket = re.match(r"#\[(=*)\[", text[i:])
            if bracket:
                close = "]" + bracket.group(1) + "]"
                end = text.find(close, i + len(bracket.group(0)))
                i = len(text) if end < 0 else end + len(close)
            else:
                end = text.find("\n", i)
                i = len(text) if end < 0 else end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_arguments(text):
    """The arguments of one call's parentheses: unquoted words and quoted strings (quotes removed)."""
    words = re.finditer(r'"((?:[^"\\]|\\.)*)"|(\S+)', text)
    return [m.group(1) if m.group(1) is not None else m.group(2) for m in words]


def read_modules(cmake_text):
    """{module: set of USES} from the zorvel_module calls; the calls may span lines and hold ${...}."""
    text = strip_comments(cmake_text)
    modules = {}
    for call in re.finditer(r"(?im)^[ \t]*zorvel_module[ \t]*\(", text):
        depth, end = 1, call.end()
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        if depth:
            raise DeclarationError("zorvel_module( at offset %d has no closing parenthesis" % call.start())
        args = split_arguments(text[call.end() : end - 1])
        if not args or args[0] in KEYWORDS or "$" in args[0]:
            raise DeclarationError("a zorvel_module call has no literal name: %s" % " ".join(args))
        name, section, uses = args[0], None, set()
        for arg in args[1:]:
            if arg in KEYWORDS:
                section = arg
            elif section == "USES":
                # A variable would make the list depend on the configuration, which this check cannot see.
                if "$" in arg:
                    raise DeclarationError("USES of module %s holds %s: name the modules" % (name, arg))
                uses.add(arg)
            elif section is None:
                raise DeclarationError("module %s: %s comes before SOURCES, USES or LIBRARIES" % (name, arg))
        if name in modules:
            raise DeclarationError("module %s is declared twice" % name)
        modules[name] = uses
    return modules


def check(root):
    """The lines to print and whether the tree passes."""
    root = pathlib.Path(root)
    cmake = root / "CMakeLists.txt"
    modules = read_modules(cmake.read_text(encoding="utf-8"))
    if not modules:
        raise DeclarationError("no zorvel_module call in %s" % cmake)
    # A folder of src/ without a declaration would go unchecked, and its headers unrecognised.
    folders = {p.name for p in (root / "src").iterdir() if p.is_dir()}
    undeclared = sorted(folders - modules.keys())
    if undeclared:
        raise DeclarationError("src/ folders with no zorvel_module call: %s" % ", ".join(undeclared))
    for name, uses in sorted(modules.items()):
        unknown = sorted(uses - modules.keys())
        if unknown:
            raise DeclarationError("module %s uses %s, which is no module" % (name, ", ".join(unknown)))

    faults, includes = [], 0
    for name in sorted(modules):
        folder = root / "src" / name
        if not folder.is_dir():
            raise DeclarationError("module %s has no folder %s" % (name, folder))
        for path in sorted(p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file()):
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(2):
                    continue
                target = match.group(2).split("/", 1)[0]
                if target not in modules or target == name:
                    continue
                includes += 1
                if target not in modules[name]:
                    faults.append(
                        "%s:%d: #include %s%s%s: module %s does not name %s in its USES (%s)"
                        % (path.relative_to(root), number, match.group(1), match.group(2),
                           '"' if match.group(1) == '"' else ">", name, target,
                           " ".join(sorted(modules[name])) or "empty"))
    if faults:
        return faults + ["%d include(s) of another module outside USES" % len(faults)], False
    return ["%d modules, %d includes of another module, each one in its module's USES"
            % (len(modules), includes)], True


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    try:
        lines, ok = check(root)
    except (DeclarationError, OSError) as error:
        print("check_module_uses: %s" % error, file=sys.stderr)
        return 2
    print("\n".join(lines))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
