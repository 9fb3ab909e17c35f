#!/usr/bin/env python3
"""Reads a metrics text with Prometheus's own parser and prints what it understood, one line each:
"family<TAB>name<TAB>type<TAB>help as JSON" and "sample<TAB>name<TAB>labels as JSON, keys sorted<TAB>value"
(JSON in ASCII, so that the lines hold no line feed and no character the locale cannot write).
A text the parser refuses exits with status 1 and the parser's message."""
import json
import sys

from prometheus_client.parser import text_string_to_metric_families


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    try:
        families = list(text_string_to_metric_families(text))
    except Exception as e:  # the parser's refusal, whatever its type
        print(f"refused: {e}")
        return 1
    for family in families:
        print("\t".join(["family", family.name, family.type, json.dumps(family.documentation)]))
        for sample in family.samples:
            labels = json.dumps(sample.labels, sort_keys=True)
            print("\t".join(["sample", sample.name, labels, repr(float(sample.value))]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
