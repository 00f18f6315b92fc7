#!/usr/bin/env python3
"""Writes charset_samples.tsv: for each catalogue name, and for the usual names that decode
in a way of their own, a sample of the character set's repertoire as bytes and the UTF-8 that
Python's codecs (a decoder that cvhost does not use) make of it.

Single-byte sets: every byte 80 to FF after a few ASCII letters (but CA of code page 1255,
which Python and the C library leave undefined and Windows reads as U+05BA); a byte that Python's codec
does not decode, or decodes to the C1 control of its own value where the set has no C1
controls, is expected as U+FFFD. Multi-byte sets: every 127th two-byte character that the codec
decodes, in order, after ASCII, leaving out Big 5's user-defined C6A1 to C8FE (Python reads the
ETEN kana there, code page 950 itself private-use characters). Python has no Macintosh Hebrew; its row holds the letters,
which Apple's published table puts at E0 (alef) to FA (tav), and the A0 to BF range that is
ASCII punctuation. Nor has it Macintosh Japanese: those rows hold the JIS X 0208 pairs of
Python's shift_jis (but 815C, which Apple's table reads as U+2014 EM DASH) and bytes of
Apple's own (80 REVERSE SOLIDUS, A0 NO-BREAK SPACE, A9 HALFWIDTH KATAKANA LETTER SMALL U, FD
COPYRIGHT SIGN, FE TRADE MARK SIGN, FF HORIZONTAL ELLIPSIS, 815F FULLWIDTH REVERSE SOLIDUS,
8160 WAVE DASH, 8540 CIRCLED DIGIT ONE, 8791 a CJK ideograph in a circle). "Macintosh Greek
SharedCaps" has no published table: its row expects a refusal.

Run from the repository: python3 tests/tools/make_charset_samples.py > tests/tools/charset_samples.tsv
"""
import sys

ASCII = b"Az09 ~"

# (name that --charset is given, Python codec, kind); kind: single, c1 (a single-byte set whose
# 80 to 9F are the C1 controls), multi, macjapanese, utf8, utf16le.
ROWS = [
    ("ANSI", "cp1252", "single"),
    ("ASCII", "ascii", "single"),
    ("Unicode UTF8", "utf-8", "utf8"),
    ("Unicode UTF16", "utf-16-le", "utf16le"),
    ("ShiftJis", "cp932", "multi"),
    ("ShiftJIS", "cp932", "multi"),
    ("Recommend:ShiftJIS 83pv", "shift_jis", "macjapanese"),
    ("ShiftJIS 90pv", "shift_jis", "macjapanese"),
    ("ShiftJIS 90ms", "cp932", "multi"),
    ("GB2312", "gb2312", "multi"),
    ("GB18030", "gb18030", "multi"),
    ("Chinese Big 5", "cp950", "multi"),
    ("Macintosh CE", "mac_latin2", "single"),
    ("Windows CE", "cp1250", "single"),
    ("Macintosh Cyrillic", "mac_cyrillic", "single"),
    ("Macintosh Greek", "mac_greek", "single"),
    ("Macintosh Turkish", "mac_turkish", "single"),
    ("Windows Cyrillic", "cp1251", "single"),
    ("Windows EE", "cp1250", "single"),
    ("Windows Greek", "cp1253", "single"),
    ("Windows Turkish", "cp1254", "single"),
    ("Dos Latin 2", "cp852", "single"),
    ("Windows Baltic", "cp1257", "single"),
    ("KSC5601", "cp949", "multi"),
    ("Macintosh Roman", "mac_roman", "single"),
    ("Macintosh Croatian", "mac_croatian", "single"),
    ("Windows Croatian", "cp1250", "single"),
    ("Macintosh Icelandic", "mac_iceland", "single"),
    ("Windows Icelandic", "cp1252", "single"),
    ("Macintosh Romanian", "mac_romanian", "single"),
    ("Windows Romanian", "cp1250", "single"),
    ("Koi8 Russian", "koi8_r", "single"),
    ("Koi8 Ukrainian", "koi8_u", "single"),
    ("Macintosh Greek SharedCaps", None, "refused"),
    ("Central European CP852", "cp852", "single"),
    ("Cyrillic CP855", "cp855", "single"),
    ("Central European ISO-8859-2", "iso8859_2", "c1"),
    ("Cyrillic ISO-8859-5", "iso8859_5", "c1"),
    ("Greek ISO-8859-7", "iso8859_7", "c1"),
    ("Turkish ISO-8859-9", "iso8859_9", "c1"),
    ("Macintosh Ukrainian", "mac_cyrillic", "single"),
    ("MacintoshArabic", "mac_arabic", "single"),
    ("WindowsArabic", "cp1256", "single"),
    ("csASMOArabic", "iso8859_6", "c1"),
    ("ASMOTransp", "cp720", "single"),
    ("MacintoshHebrew", None, "machebrew"),
    ("WindowsHebrew", "cp1255", "single"),
    # Usual names with a decoding of their own.
    ("gbk", "gbk", "multi"),
    ("cp936", "gbk", "multi"),
    ("iso-8859-1", "latin_1", "c1"),
]


def single(codec, c1):
    high = [b for b in range(0x80, 0x100) if not (codec == "cp1255" and b == 0xCA)]
    data = ASCII + bytes(high)
    text = ASCII.decode("ascii")
    for b in high:
        try:
            ch = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            ch = "\ufffd"
        if not c1 and len(ch) == 1 and ord(ch) == b and b < 0xA0:
            ch = "\ufffd"
        text += ch
    return data, text


def multi(codec, leave_out=()):
    data, text = bytearray(ASCII), ASCII.decode("ascii")
    count = 0
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            pair = bytes([lead, trail])
            if codec == "cp950" and 0xC6A1 <= (lead << 8 | trail) <= 0xC8FE:
                continue
            if pair in leave_out:
                continue
            try:
                ch = pair.decode(codec)
            except UnicodeDecodeError:
                continue
            if len(ch) != 1 or ch == "\ufffd":
                continue
            count += 1
            if count % 127 == 0:
                data += pair
                text += ch
    return bytes(data), text


# Apple's Japanese table where it differs from JIS X 0208 or adds to it.
MAC_JAPANESE = [
    (b"\x80", "\\"), (b"\xa0", "\u00a0"), (b"\xa9", "\uff69"), (b"\xfd", "\u00a9"),
    (b"\xfe", "\u2122"), (b"\xff", "\u2026"), (b"\x81\x5c", "\u2014"), (b"\x81\x5f", "\uff3c"),
    (b"\x81\x60", "\u301c"), (b"\x85\x40", "\u2460"), (b"\x87\x91", "\u5927\u20dd"),
]


def macjapanese(codec):
    data, text = multi(codec, leave_out=(b"\x81\x5c",))
    for pair, ch in MAC_JAPANESE:
        data += pair
        text += ch
    return data, text


def main():
    out = sys.stdout
    out.write("# name\tinput (hex)\texpected UTF-8 (hex), or refused; made by make_charset_samples.py\n")
    sample = "Az09 é€ Ж ω 中文 日本語 한글 😀"
    for name, codec, kind in ROWS:
        if kind == "refused":
            out.write(f"{name}\t{ASCII.hex()}\trefused\n")
            continue
        if kind == "single" or kind == "c1":
            data, text = single(codec, kind == "c1")
        elif kind == "multi":
            data, text = multi(codec)
        elif kind == "macjapanese":
            data, text = macjapanese(codec)
        elif kind == "utf8":
            data, text = sample.encode("utf-8"), sample
        elif kind == "utf16le":
            data, text = sample.encode("utf-16-le"), sample
        elif kind == "machebrew":
            data = ASCII + bytes(range(0xA0, 0xA6)) + bytes(range(0xE0, 0xFB))
            text = ASCII.decode("ascii") + " !\"#$%" + "".join(chr(c) for c in range(0x5D0, 0x5EB))
        out.write(f"{name}\t{data.hex()}\t{text.encode('utf-8').hex()}\n")


main()
