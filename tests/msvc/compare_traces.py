#!/usr/bin/env python3
"""Runs every trace case (NAME.in with the options of NAME.args) through the cvhost.exe of the
Microsoft C++ ABI build under Wine and through the Linux build's cvhost, and checks that both
give the same trace, byte for byte apart from line ends, and the same exit status.

    compare_traces.py [--module MODULE] WINE CVHOST_EXE REFERENCE_CVHOST CASE_DIR...

With --module, cvhost.exe imports with that module instead of the one beside it.
"""
import os
import shlex
import subprocess
import sys


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return result.returncode, result.stdout.replace(b"\r\n", b"\n"), result.stderr


def main():
    arguments = sys.argv[1:]
    module = []
    if arguments[:1] == ["--module"]:
        module, arguments = ["--module", arguments[1]], arguments[2:]
    wine, exe, reference, directories = arguments[0], arguments[1], arguments[2], arguments[3:]
    if not os.access(reference, os.X_OK):
        print("no reference cvhost at %s: build the release preset first" % reference)
        return 1
    failures = cases = 0
    for directory in directories:
        if not os.path.isdir(directory):
            print("skipped (absent): %s" % directory)
            continue
        for name in sorted(f[:-5] for f in os.listdir(directory) if f.endswith(".args")):
            base = os.path.join(directory, name)
            options = shlex.split(open(base + ".args").read())
            arguments = ["import", base + ".in", "--format", "trace", "--force"] + options
            cases += 1
            status, trace, errors = run([wine, exe] + arguments + module)
            want_status, want_trace, _ = run([reference] + arguments)
            if (status, trace) != (want_status, want_trace) or not trace:
                failures += 1
                print("DIFFERS: %s (exit %d, reference %d)\n%s" %
                      (base, status, want_status, errors.decode(errors="replace")))
                for got, want in zip(trace.splitlines(), want_trace.splitlines()):
                    if got != want:
                        print("  got  %s\n  want %s" % (got[:200], want[:200]))
                        break
            else:
                print("same: %s (%d bytes)" % (base, len(trace)))
    print("%d cases, %d differ" % (cases, failures))
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
