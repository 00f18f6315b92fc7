#!/usr/bin/env python3
"""Runs command lines through the cvhost.exe of the Microsoft C++ ABI build under Wine and
through the Linux build's cvhost, and checks that both give the same trace, byte for byte apart
from line ends, and the same exit status.

    compare_traces.py WINE CVHOST_EXE REFERENCE_CVHOST CASE_DIR...
        every trace case (NAME.in with the options of NAME.args); each must give a trace
    compare_traces.py --command-lines TABLE SAMPLES WINE CVHOST_EXE REFERENCE_CVHOST
        every line of the table of command lines (tests/tools/command_lines.txt: the status,
        a file in SAMPLES and the options), then --charset with every name, usual name and
        variant that the reference's `charsets --json` lists, as written and in upper case;
        the reference must give the status the line names

With --module MODULE first, cvhost.exe imports with that module instead of the one beside it.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return result.returncode, result.stdout.replace(b"\r\n", b"\n"), result.stderr


def trace_cases(directories):
    """(name, input, options, status or None) of every trace case."""
    cases = []
    for directory in directories:
        if not os.path.isdir(directory):
            print("skipped (absent): %s" % directory)
            continue
        for name in sorted(f[:-5] for f in os.listdir(directory) if f.endswith(".args")):
            base = os.path.join(directory, name)
            cases.append((base, base + ".in", shlex.split(open(base + ".args").read()), None))
    return cases


def command_lines(table, samples, reference):
    cases = []
    for number, line in enumerate(open(table, encoding="utf-8"), 1):
        if not line.strip() or line.startswith("#"):
            continue
        words = shlex.split(line)
        cases.append(("%s:%d" % (table, number), os.path.join(samples, words[1]), words[2:],
                      int(words[0])))
    listed = subprocess.run([reference, "charsets", "--json"], stdout=subprocess.PIPE,
                            check=True).stdout.decode()
    for entry in map(json.loads, listed.splitlines()):
        names = [(entry["name"], 0)] + [(alias, 0) for alias in entry["aliases"]]
        names += [(v["name"], 1 if v["effect"].startswith("refused") else 0)
                  for v in entry["variants"]]
        for name, status in names:
            for given in (name, name.upper()):
                cases.append(("--charset %s" % given, os.path.join(samples, "ansi.txt"),
                              ["--charset", given], status))
    return cases


def compare(wine, exe, reference, module, case):
    name, source, options, status_wanted = case
    arguments = ["import", source, "--format", "trace", "--force"] + options
    status, trace, errors = run([wine, exe] + arguments + module)
    if b"wine client error" in errors:
        # Wine lost its server (one that shut down as this client started): the program never
        # ran to its end, so it runs once more.
        status, trace, errors = run([wine, exe] + arguments + module)
    want_status, want_trace, _ = run([reference] + arguments)
    problems = []
    if (status, trace) != (want_status, want_trace):
        problems.append("exit %d, reference %d\n%s" %
                        (status, want_status, errors.decode(errors="replace")))
        for got, want in zip(trace.splitlines(), want_trace.splitlines()):
            if got != want:
                problems.append("  got  %s\n  want %s" % (got[:200], want[:200]))
                break
    if status_wanted is None and not trace:
        problems.append("no trace")
    if status_wanted is not None and want_status != status_wanted:
        problems.append("the reference exits %d, the table says %d" % (want_status, status_wanted))
    return name, options, len(trace), problems


def main():
    arguments = sys.argv[1:]
    module = []
    if arguments[:1] == ["--module"]:
        module, arguments = ["--module", arguments[1]], arguments[2:]
    table = None
    if arguments[:1] == ["--command-lines"]:
        table, samples, arguments = arguments[1], arguments[2], arguments[3:]
    wine, exe, reference, directories = arguments[0], arguments[1], arguments[2], arguments[3:]
    if not os.access(reference, os.X_OK):
        print("no reference cvhost at %s: build the release preset first" % reference)
        return 1
    cases = command_lines(table, samples, reference) if table else trace_cases(directories)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for name, options, size, problems in pool.map(
                lambda case: compare(wine, exe, reference, module, case), cases):
            if problems:
                failures += 1
                print("DIFFERS: %s %s\n%s" % (name, shlex.join(options), "\n".join(problems)))
            else:
                print("same: %s %s (%d bytes)" % (name, shlex.join(options), size))
    print("%d cases, %d differ" % (len(cases), failures))
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
