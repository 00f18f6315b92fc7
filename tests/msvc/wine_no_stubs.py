#!/usr/bin/env python3
"""Runs a Windows program under Wine and fails when Wine bound any import to a stub, or when
a block was handed to a heap that did not make it.

Where Windows refuses to load an image that imports a name its DLL lacks, Wine binds a stub
that fails only when called, and says so on its module warning channel ("No implementation
for DLL.NAME"). A block freed into the C heap that the heap did not hand out (a memory-service
block given to delete[], say) shows on its heap warning channel. This wrapper, the emulator of
every test of the Microsoft C++ ABI build, turns both channels on, passes the program's output
and its other messages through, and exits with status 97 when a stub was bound, 98 when the
heap warned; otherwise with the program's own status.

    wine_no_stubs.py PROGRAM [ARGUMENT...]      (Wine from $CV_WINE, else `wine` on the PATH)
"""
import os
import shutil
import subprocess
import sys

STUB = "No implementation for"
STUB_STATUS = 97
HEAP = ":heap:"
HEAP_STATUS = 98


def main():
    wine = os.environ.get("CV_WINE") or shutil.which("wine")
    if not wine:
        print("wine_no_stubs: no wine", file=sys.stderr)
        return 2
    environment = dict(os.environ)
    channels = [c for c in environment.get("WINEDEBUG", "-all").split(",") if c]
    environment["WINEDEBUG"] = ",".join(channels + ["warn+module", "warn+heap"])
    result = subprocess.run([wine] + sys.argv[1:], stderr=subprocess.PIPE, env=environment)
    stubs, heap = [], []
    for line in result.stderr.decode(errors="replace").splitlines(keepends=True):
        if STUB in line:
            stubs.append(line.rstrip())
        elif HEAP in line:
            heap.append(line.rstrip())
        elif ":warn:module:" not in line:
            sys.stderr.write(line)
    if stubs:
        for line in stubs:
            print("wine_no_stubs: an import is bound to a stub: %s" % line, file=sys.stderr)
        return STUB_STATUS
    if heap:
        for line in heap:
            print("wine_no_stubs: the heap saw a block it did not make: %s" % line,
                  file=sys.stderr)
        return HEAP_STATUS
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
