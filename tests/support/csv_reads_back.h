// Python's own csv module reads a CSV answer back, and finds the values of the JSON answer of the same rows.
#pragma once

#include "support/temp_files.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace testing_support {

// Python reads the CSV back to the values of the JSON form: a string's text, a number's text as written,
// true/false, "" for null, and an embedded object or array the same value.
inline bool csv_reads_back_as_json(const std::string& csv, const std::string& json) {
    testing_files::TempFolder folder;
    std::ofstream(folder.path() / "rows.csv", std::ios::binary) << csv;
    std::ofstream(folder.path() / "rows.json", std::ios::binary) << json;
    const auto script = folder.path() / "check.py";
    std::ofstream(script) << R"(import csv, json, sys
rows = json.load(open(sys.argv[1] + "/rows.json", encoding="ascii"), parse_float=str, parse_int=str)
got = list(csv.reader(open(sys.argv[1] + "/rows.csv", encoding="utf-8-sig", newline="")))
def same(field, value):
    if isinstance(value, (dict, list)):
        return json.loads(field, parse_float=str, parse_int=str) == value
    if isinstance(value, str):
        return field == value
    return field == {True: "true", False: "false", None: ""}[value]
problems = []
if got[0] != list(rows[0].keys()):
    problems.append(f"header {got[0]} for {list(rows[0].keys())}")
if len(got) != len(rows) + 1:
    problems.append(f"{len(got) - 1} records for {len(rows)} rows")
for n, (record, row) in enumerate(zip(got[1:], rows)):
    if len(record) != len(row) or not all(same(f, v) for f, v in zip(record, row.values())):
        problems.append(f"row {n}: {record!r} for {row!r}")
print("\n".join(problems[:5]))
sys.exit(1 if problems else 0)
)";
    const auto command = "python3 " + script.string() + " " + folder.path().string();
    return std::system(command.c_str()) == 0;
}

} // namespace testing_support
