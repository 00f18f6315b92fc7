#!/usr/bin/env python3
"""Writes the slice-edge seeds of fuzz_import and fuzz_slice_cut (fuzz/corpus/<target>/edge-*):
every character class at a slice end with no safe cut, for the fuzz builds' 256-byte slices.
UTF-8 leads C2 to F4 and UTF-16 surrogate pairs in both byte orders open a slice of dropped
controls and end after it; each double-byte character set fills a stretch past a story's bound,
starting at an even and at an odd byte. Run it again after a change of the fuzzers' input layout
or of the catalogue's name order:  fuzz/seed_slice_edges.py [slice-bytes]
"""
import os
import sys

SLICE = int(sys.argv[1]) if len(sys.argv) > 1 else 256
ROOT = os.path.dirname(os.path.abspath(__file__))

# Positions in the catalogue's list of names (options/catalogue_names.h), as the import fuzzer
# picks them.
NAMES = {"ShiftJIS": 5, "Recommend:ShiftJIS 83pv": 6, "ShiftJIS 90pv": 7, "ShiftJIS 90ms": 8,
         "GB2312": 9, "GB18030": 10, "Chinese Big 5": 11, "KSC5601": 23}

UTF8 = {"c2": b"\xC2\x80", "df": b"\xDF\xBF", "e0": b"\xE0\xA0\x80", "e1": b"\xE1\x80\x80",
        "ec": b"\xEC\xBF\xBF", "ed": b"\xED\x9F\xBF", "ee": b"\xEE\x80\x80",
        "ef": b"\xEF\xBF\xBD", "f0": b"\xF0\x90\x80\x80", "f1": b"\xF1\x80\x80\x80",
        "f3": b"\xF3\xBF\xBF\xBF", "f4": b"\xF4\x8F\xBF\xBF"}
SURROGATES = {"d800": (0xD800, 0xDC00), "dbff": (0xDBFF, 0xDFFF)}
DOUBLE_BYTE = [("sjis", "ShiftJIS", b"\x88\xA0"), ("sjis83", "Recommend:ShiftJIS 83pv", b"\x81\x81"),
               ("sjis90", "ShiftJIS 90pv", b"\x9F\xFC"), ("sjis90ms", "ShiftJIS 90ms", b"\xE0\x80"),
               ("gb2312", "GB2312", b"\xB0\xA1"), ("gb18030", "GB18030", b"\xFE\xFE"),
               ("gb18030-four", "GB18030", b"\x81\x30\x81\x30"), ("big5", "Chinese Big 5", b"\xA4\xA1"),
               ("ksc5601", "KSC5601", b"\xB0\xA1"), ("ksc5601-80", "KSC5601", b"\xFE\x80")]
TAIL = b"ab\r\n"


def units(values, big):
    return b"".join(v.to_bytes(2, "big" if big else "little") for v in values)


def import_seed(body, charset=None):
    """fuzz_import: the body, then what the fuzzer takes from the end: no repetition, byte
    positions, and the options (with the character set) or none."""
    trailer = b"\x00\x00"  # repeat, positions in units
    if charset is None:
        return body + trailer + b"\x00"
    # dictionary -1, count 3, spaces to tab off, quotes, both removals off, platform PC, name.
    settings = bytes([1, 5, 0, 0, 0, 0, 0, NAMES[charset]])
    return body + trailer + settings + b"\x01"


def write(target, name, data):
    folder = os.path.join(ROOT, "corpus", target)
    with open(os.path.join(folder, "edge-" + name), "wb") as out:
        out.write(data)


for lead, character in UTF8.items():
    for have in range(1, len(character)):
        slice_ = character[:have] + b"\x01" * (SLICE - have)
        write("fuzz_import", f"utf8-{lead}-{have}",
              import_seed(b"\xEF\xBB\xBF" + slice_ + character[have:] + TAIL))
        write("fuzz_slice_cut", f"utf8-{lead}-{have}", b"\x00" + slice_)
for name, pair in SURROGATES.items():
    for big in (False, True):
        order = "be" if big else "le"
        slice_ = units([pair[0]] + [1] * (SLICE // 2 - 1), big)
        body = (b"\xFE\xFF" if big else b"\xFF\xFE") + slice_ + units([pair[1]], big)
        write("fuzz_import", f"utf16{order}-{name}", import_seed(body + units(TAIL, big)))
        # The slice cut fuzzer reads an odd number of bytes as big-endian UTF-16.
        write("fuzz_slice_cut", f"utf16{order}-{name}",
              b"\x40" + slice_ + (b"\x00" if big else b""))
for name, charset, character in DOUBLE_BYTE:
    for offset in range(len(character)):
        body = b"\x80" * offset
        while len(body) < 5 * SLICE // 2:
            body += character
        write("fuzz_import", f"{name}-at-{offset}", import_seed(body + TAIL, charset))
        write("fuzz_slice_cut", f"{name}-at-{offset}", b"\x88" + body[:SLICE])
