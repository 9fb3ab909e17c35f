#!/usr/bin/env python3
"""Lints the service's OpenAPI document with Redocly's CLI, under the rules of redocly.yaml beside this
file, as the program serves it and as it serves it where writes are on (the settings key Writable
listing every resource that can take them): any error or warning fails, as does an entry of .redocly.lint-ignore.yaml that no longer matches a
problem.

    lint_openapi.py <program that writes the document to standard output>

The CLI is the one ZORVEL_REDOCLY names, else the one scripts/install-deps.sh installs, else `redocly` on
the PATH; without any, the check is skipped (exit 77). Nothing is fetched: the document has no external
reference, and the CLI's usage data and update notice are off.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
INSTALLED = "/usr/local/lib/zorvel/redocly/node_modules/.bin/redocly"
CONFIG = "redocly.yaml"
IGNORE = ".redocly.lint-ignore.yaml"
SKIPPED = 77


def find_cli():
    for candidate in (os.environ.get("ZORVEL_REDOCLY"), INSTALLED):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    return shutil.which("redocly")


def ignore_entries():
    """The number of problems the ignore file lists: one per "- '<pointer>'" line."""
    with open(os.path.join(HERE, IGNORE), encoding="utf-8") as f:
        return sum(1 for line in f if line.strip().startswith("- "))


WRITABLE = "[DEFAULT]\nWritable=bancos, bairros, categeqp, modelo, pessoafj\n"


def main(dump_program):
    cli = find_cli()
    if not cli or not shutil.which("node"):
        print("skipped: Redocly's CLI is not installed (scripts/install-deps.sh installs it)")
        return SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        settings = os.path.join(folder, "WinZorvelAPI.ini")
        with open(settings, "w", encoding="utf-8") as f:
            f.write(WRITABLE)
        results = [lint_document(cli, [dump_program]), lint_document(cli, [dump_program, settings])]
    return max(results)


def lint_document(cli, command):
    with tempfile.TemporaryDirectory() as folder:
        document = subprocess.run(command, check=True, capture_output=True, timeout=60).stdout
        with open(os.path.join(folder, "openapi.json"), "wb") as f:
            f.write(document)
        for name in (CONFIG, IGNORE):
            shutil.copy(os.path.join(HERE, name), folder)
        env = dict(os.environ, REDOCLY_TELEMETRY="off", REDOCLY_SUPPRESS_UPDATE_NOTICE="true", NO_COLOR="1")
        lint = subprocess.run([cli, "lint", "openapi.json", "--config", CONFIG, "--format=json"], cwd=folder,
                              env=env, capture_output=True, text=True, timeout=120)
    try:
        report = json.loads(lint.stdout)
        totals = report["totals"]
    except (ValueError, KeyError):
        print(f"the lint gave no report (exit {lint.returncode}):\n{lint.stdout}\n{lint.stderr}")
        return 1
    for problem in report.get("problems", []):
        where = ", ".join(location.get("pointer", "?") for location in problem.get("location", []))
        print(f"{problem.get('severity')} {problem.get('ruleId')}: {problem.get('message')} at {where}")
    expected_ignored = ignore_entries()
    print(f"openapi.json: {totals['errors']} errors, {totals['warnings']} warnings, "
          f"{totals['ignored']} ignored (Redocly CLI {report.get('version', '?')})")
    if totals["ignored"] != expected_ignored:
        print(f"{IGNORE} lists {expected_ignored} problems, but {totals['ignored']} were found: "
              "remove the entries that no longer match")
        return 1
    if totals["errors"] or totals["warnings"] or lint.returncode != 0:
        if lint.returncode != 0 and not (totals["errors"] or totals["warnings"]):
            print(lint.stderr)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
