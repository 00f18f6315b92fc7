#!/usr/bin/env python3
"""Tests of scripts/check-framework-abi and of the stub guard under Wine, with the stand-in
Corvane.dll and a copy of it that exports one name the module imports with another signature
(CCVString::SetCString returning int instead of void):

- the checker passes the stand-in (exit 0); against the copy it names the import, decorated and
  demangled, and the export of the same name that the DLL has instead (exit 1);
- it reports a file that is missing, not a PE image or cut short, without a traceback (exit 2);
- --given passes the module against the annex and names an import that the annex's lists do
  not hold (exit 1);
- cvhost.exe with the module runs a trace case through tests/msvc/wine_no_stubs.py with the
  stand-in (exit 0) and fails with the copy, where Wine binds the lost name to a stub (exit 97);
- a host that releases the format array with delete[] fails the run too: Wine's heap sees a
  memory-service block (exit 98).

    framework_abi_test.py CHECKER WRAPPER BUILD_DIR CASE_FILE ANNEX
"""
import os
import shutil
import subprocess
import sys
import tempfile

# A name the module imports and calls in every import (the character-set text is read into it),
# and the same operation with an int result, which the copy of the DLL exports instead. Only the
# result's letter differs, so the export names stay sorted for Wine's lookup.
RENAMED = b"?SetCString@CCVString@@QAEXPBD@Z"
OTHER_SIGNATURE = b"?SetCString@CCVString@@QAEHPBD@Z"

failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return result.returncode, result.stdout.decode(errors="replace")


def main():
    checker, wrapper, build, case, annex = sys.argv[1:6]
    dll = os.path.join(build, "Corvane.dll")
    module = os.path.join(build, "plaintext.cvrd")
    program = os.path.join(build, "cvhost.exe")
    release_test = os.path.join(build, "msvc_release_test.exe")

    status, out = run([sys.executable, checker, dll, module])
    check(status == 0 and ", 0 missing" in out, "the stand-in resolves every import:\n" + out)

    with tempfile.TemporaryDirectory() as sound, tempfile.TemporaryDirectory() as lacking:
        for directory in (sound, lacking):
            for path in (dll, module, program):
                shutil.copy(path, directory)
        data = open(dll, "rb").read()
        check(data.count(RENAMED + b"\0") == 1, "the stand-in exports %s once" % RENAMED.decode())
        with open(os.path.join(lacking, "Corvane.dll"), "wb") as f:
            f.write(data.replace(RENAMED + b"\0", OTHER_SIGNATURE + b"\0"))

        status, out = run([sys.executable, checker, os.path.join(lacking, "Corvane.dll"),
                           os.path.join(lacking, "plaintext.cvrd")])
        check(status == 1, "the checker fails a DLL lacking a name (exit %d)" % status)
        check("missing: " + RENAMED.decode() in out and ", 1 missing" in out,
              "it names the import:\n" + out)
        check("module wants: public: void __thiscall CCVString::SetCString(char const *)" in out
              and "DLL has:      public: int __thiscall CCVString::SetCString(char const *)" in out,
              "and the export of that name with the other signature, both demangled:\n" + out)

        # Files it cannot read as PE images: a clear message, no traceback.
        text_file = os.path.join(sound, "notes.txt")
        with open(text_file, "w") as f:
            f.write("not an image\n")
        cut_short = os.path.join(sound, "cut.dll")
        with open(cut_short, "wb") as f:
            f.write(data[:1024])
        for arguments, message in (
                ([os.path.join(sound, "absent.dll"), module], "absent.dll: No such file"),
                ([text_file, module], "notes.txt: not a PE image"),
                ([dll, text_file], "notes.txt: not a PE image"),
                ([cut_short, module], "cut.dll: not a sound PE image"),
                (["--list", text_file], "notes.txt: not a PE image")):
            status, out = run([sys.executable, checker] + arguments)
            check(status == 2 and message in out and "Traceback" not in out,
                  "%s: reported as such (exit %d):\n%s" % (message, status, out))

        # Every import is stated or assumed in the annex; without one of its lines the check fails.
        status, out = run([sys.executable, checker, "--given", annex, module])
        check(status == 0 and ", 0 neither" in out, "the module's imports are all given:\n" + out)
        text = open(annex).read()
        trimmed = os.path.join(sound, "annex.md")
        with open(trimmed, "w") as f:
            f.write(text.replace("- `CCVString`: ", "- `CCVStringX`: ", 1))
        status, out = run([sys.executable, checker, "--given", trimmed, module])
        check(status == 1 and "neither stated nor assumed: ??0CCVString@@" in out,
              "an import the lists lack is named (exit %d):\n%s" % (status, out))

        arguments = ["import", case, "--format", "trace", "--force"]
        status, out = run([sys.executable, wrapper, os.path.join(sound, "cvhost.exe")] +
                          arguments + ["--module", os.path.join(sound, "plaintext.cvrd")])
        check(status == 0 and '"event":"canRead"' in out,
              "a sound framework runs (exit %d):\n%s" % (status, out[-2000:]))
        status, out = run([sys.executable, wrapper, os.path.join(lacking, "cvhost.exe")] +
                          arguments + ["--module", os.path.join(lacking, "plaintext.cvrd")])
        check(status == 97 and "bound to a stub" in out and RENAMED.decode()[1:11] in out,
              "a stub under Wine fails the run (exit %d):\n%s" % (status, out[-2000:]))

    status, out = run([sys.executable, wrapper, release_test, "--plain-delete", module])
    check(status == 98 and "the heap saw a block it did not make" in out,
          "delete[] of the format array is seen (exit %d):\n%s" % (status, out[-2000:]))
    status, out = run([sys.executable, wrapper, release_test, module])
    check(status == 0, "the host's release is sound (exit %d):\n%s" % (status, out[-2000:]))

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
