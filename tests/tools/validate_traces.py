#!/usr/bin/env python3
"""Validates import traces against docs/trace.schema.json, line by line, and checks the order
that a trace keeps: canRead first, getPublication second, end last, chunks closed only when
open. Runs on the stored example traces (*.jsonl in the given directories) and, with --cvhost,
on the traces cvhost writes now for each example's input and options, whose first line must
carry the format's version. Some broken lines must be rejected, so that a schema that accepts
everything fails here.

  validate_traces.py SCHEMA [--cvhost PATH] DIRECTORY...
"""
import argparse
import json
import pathlib
import shlex
import subprocess
import sys

import jsonschema

BROKEN_LINES = [
    {"event": "canRead"},
    {"event": "canRead", "result": "yes"},
    {"event": "canRead", "version": 2, "result": True},
    {"event": "start"},
    {"event": "end"},
    {"event": "end", "errorCode": -1},
    {"event": "beginChunk", "depth": 1},
    {"event": "element", "element": {"type": 35, "text": "not base64!", "children": []}},
    {"event": "element", "element": {"type": 31, "start": 0, "children": []}},
    {"event": "element", "element": {"type": "35", "children": []}},
    {"event": "element", "element": {"type": 156, "storyInfo": None,
                                     "children": [{"type": 30}]}},
    {"event": "getPublication"},
]


def check_trace(validator, lines, where, want_version):
    problems = []
    events = []
    for number, line in enumerate(lines, 1):
        if not line.strip():
            continue
        try:
            value = json.loads(line)
        except json.JSONDecodeError as error:
            problems.append(f"{where}:{number}: not JSON: {error}")
            continue
        for error in validator.iter_errors(value):
            problems.append(f"{where}:{number}: {error.message}")
        events.append(value)
    names = [event.get("event") for event in events]
    if not names or names[0] != "canRead":
        problems.append(f"{where}: the first event is not canRead")
    elif want_version and events[0].get("version") != 1:
        problems.append(f"{where}: the first line has no version 1")
    if len(names) < 2 or names[1] != "getPublication":
        problems.append(f"{where}: the second event is not getPublication")
    if not names or names[-1] != "end" or names.count("end") != 1:
        problems.append(f"{where}: the trace does not end with its one end event")
    depth = 0
    for name in names:
        depth += {"beginChunk": 1, "endChunk": -1}.get(name, 0)
        if depth < 0:
            problems.append(f"{where}: endChunk without an open chunk")
            break
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("schema")
    parser.add_argument("--cvhost")
    parser.add_argument("directories", nargs="+")
    arguments = parser.parse_args()

    schema = json.loads(pathlib.Path(arguments.schema).read_text())
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    problems = []
    for line in BROKEN_LINES:
        if validator.is_valid(line):
            problems.append(f"the schema accepts a broken line: {json.dumps(line)}")

    traces = 0
    for directory in arguments.directories:
        folder = pathlib.Path(directory)
        if not folder.is_dir():
            print(f"skipping {folder}: not there")
            continue
        for trace in sorted(folder.glob("*.jsonl")):
            traces += 1
            problems += check_trace(validator, trace.read_text().splitlines(), str(trace), False)
            options = trace.with_suffix(".args")
            if arguments.cvhost and options.exists():
                command = [arguments.cvhost, "import", str(trace.with_suffix(".in")), "--format",
                           "trace", "--force"] + shlex.split(options.read_text())
                run = subprocess.run(command, capture_output=True, text=True)
                problems += check_trace(validator, run.stdout.splitlines(),
                                        f"cvhost on {trace.stem}", True)
    if traces == 0:
        problems.append("no traces found")
    for problem in problems:
        print(problem)
    print(f"{traces} traces checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
