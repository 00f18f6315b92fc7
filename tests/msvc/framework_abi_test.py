#!/usr/bin/env python3
"""Tests of scripts/check-framework-abi and of the stub guard under Wine, with the stand-in
Corvane.dll and a copy of it whose export of one name the module imports is renamed:

- the checker passes the stand-in (exit 0) and names the renamed import, decorated and
  demangled, against the copy (exit 1);
- cvhost.exe with the module runs a trace case through tests/msvc/wine_no_stubs.py with the
  stand-in (exit 0) and fails with the copy, where Wine binds the lost name to a stub (exit 97).

    framework_abi_test.py CHECKER WRAPPER BUILD_DIR CASE_FILE
"""
import os
import shutil
import subprocess
import sys
import tempfile

# A name the module imports and calls in every import (the character-set text is read into it).
RENAMED = b"?SetCString@CCVString@@QAEXPBD@Z"

failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode, result.stdout.decode(errors="replace")


def main():
    checker, wrapper, build, case = sys.argv[1:5]
    dll = os.path.join(build, "Corvane.dll")
    module = os.path.join(build, "plaintext.cvrd")
    program = os.path.join(build, "cvhost.exe")

    status, out = run([sys.executable, checker, dll, module])
    check(status == 0 and ", 0 missing" in out, "the stand-in resolves every import:\n" + out)

    with tempfile.TemporaryDirectory() as sound, tempfile.TemporaryDirectory() as lacking:
        for directory in (sound, lacking):
            for path in (dll, module, program):
                shutil.copy(path, directory)
        data = open(dll, "rb").read()
        check(data.count(RENAMED + b"\0") == 1, "the stand-in exports %s once" % RENAMED.decode())
        # The last character only, so that the export names stay sorted for Wine's lookup.
        with open(os.path.join(lacking, "Corvane.dll"), "wb") as f:
            f.write(data.replace(RENAMED + b"\0", RENAMED[:-1] + b"Y\0"))

        status, out = run([sys.executable, checker, os.path.join(lacking, "Corvane.dll"),
                           os.path.join(lacking, "plaintext.cvrd")])
        check(status == 1, "the checker fails a DLL lacking a name (exit %d)" % status)
        check("missing: " + RENAMED.decode() in out and "CCVString::SetCString" in out and
              ", 1 missing" in out, "it names the import, decorated and demangled:\n" + out)

        arguments = ["import", case, "--format", "trace", "--force"]
        status, out = run([sys.executable, wrapper, os.path.join(sound, "cvhost.exe")] +
                          arguments + ["--module", os.path.join(sound, "plaintext.cvrd")])
        check(status == 0 and '"event":"canRead"' in out,
              "a sound framework runs (exit %d):\n%s" % (status, out[-2000:]))
        status, out = run([sys.executable, wrapper, os.path.join(lacking, "cvhost.exe")] +
                          arguments + ["--module", os.path.join(lacking, "plaintext.cvrd")])
        check(status == 97 and "bound to a stub" in out and RENAMED.decode()[1:11] in out,
              "a stub under Wine fails the run (exit %d):\n%s" % (status, out[-2000:]))

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
