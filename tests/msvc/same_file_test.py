#!/usr/bin/env python3
"""cvhost.exe of the Microsoft C++ ABI build, under Wine, refuses an output that is its input
(through -o under any name Windows gives the file, or through standard output, as
`cvhost import F --format trace >> F`) with status 2 before it writes anything, and writes the
trace of the same file into another one.

    same_file_test.py WINE CVHOST_EXE SAMPLE
"""
import os
import subprocess
import sys
import tempfile


def windows_name(path):
    """The same file as Windows spells it otherwise: drive Z:, backslashes, capitals."""
    return "Z:" + path.replace("/", "\\").upper()


def main():
    wine, exe, sample = sys.argv[1], sys.argv[2], sys.argv[3]
    content = open(sample, "rb").read()
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "in.txt")
        cases = [
            ("-o FILE", [path, "-o", path], None),
            ("-o FILE spelt otherwise", [path, "-o", windows_name(path)], None),
            ("FILE spelt otherwise, -o FILE", [windows_name(path), "-o", path], None),
            (">> FILE", [path], path),
        ]
        for name, arguments, appended in cases:
            with open(path, "wb") as file:
                file.write(content)
            output = open(appended, "ab") if appended else subprocess.DEVNULL
            result = subprocess.run([wine, exe, "import"] + arguments + ["--format", "trace"],
                                    stdout=output, stderr=subprocess.PIPE)
            if appended:
                output.close()
            errors = result.stderr.decode(errors="replace")
            kept = open(path, "rb").read() == content
            if result.returncode != 2 or "is also the output" not in errors or not kept:
                failures += 1
                print("FAILED: %s (exit %d, %s)\n%s" % (name, result.returncode,
                                                        "input kept" if kept else "input changed",
                                                        errors))
            else:
                print("refused: %s" % name)
        other = os.path.join(directory, "trace.jsonl")
        result = subprocess.run([wine, exe, "import", path, "--format", "trace", "-o", other],
                                stderr=subprocess.PIPE)
        if result.returncode != 0 or not open(other, "rb").read().startswith(b'{"event":"canRead"'):
            failures += 1
            print("FAILED: another output (exit %d)\n%s" % (result.returncode,
                                                           result.stderr.decode(errors="replace")))
        else:
            print("written: another output")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
