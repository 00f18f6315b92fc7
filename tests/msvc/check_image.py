#!/usr/bin/env python3
"""Checks of the module's image in the Microsoft C++ ABI build, read from the built file and
its linker map: the export table, the imported DLLs, no RTTI look-up and no Format array
operators among the imports, the vtables of the reader, the element
classes and the preference subclasses (scalar deleting destructor first, then the operations
in the order the framework's headers declare them), SafeSEH (NO_SEH clear, a handler table in
the load configuration) and the string-table resource (18 strings, language 1033).

    check_image.py MODULE MAP SOURCE_DIR
"""
import re
import struct
import sys

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("check failed:", what)
    return ok


class Image:
    def __init__(self, path):
        self.data = open(path, "rb").read()
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        assert self.data[pe:pe + 4] == b"PE\0\0"
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", self.data, pe + 4)
        optional = pe + 24
        assert struct.unpack_from("<H", self.data, optional)[0] == 0x10B  # PE32
        self.image_base = struct.unpack_from("<I", self.data, optional + 28)[0]
        self.dll_characteristics = struct.unpack_from("<H", self.data, optional + 70)[0]
        self.directories = [struct.unpack_from("<II", self.data, optional + 96 + 8 * i)
                            for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", self.data,
                                                                 table + 40 * i)
            self.sections.append((rva, max(vsize, raw_size), raw))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("RVA %#x outside every section" % rva)

    def u32(self, rva):
        return struct.unpack_from("<I", self.data, self.offset(rva))[0]

    def u16(self, rva):
        return struct.unpack_from("<H", self.data, self.offset(rva))[0]

    def cstring(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode()

    def exports(self):
        rva, size = self.directories[0]
        if size == 0:
            return []
        count, names = self.u32(rva + 24), self.u32(rva + 32)
        return [self.cstring(self.u32(names + 4 * i)) for i in range(count)]

    def imported_dlls(self):
        rva, size = self.directories[1]
        dlls = []
        while size and self.u32(rva + 12) != 0:
            dlls.append(self.cstring(self.u32(rva + 12)))
            rva += 20
        return dlls

    def imported_names(self):
        """Every name imported by name, from any DLL."""
        rva, size = self.directories[1]
        names = []
        while size and self.u32(rva + 12) != 0:
            thunk = self.u32(rva) or self.u32(rva + 16)
            while self.u32(thunk) != 0:
                entry = self.u32(thunk)
                if not entry & 0x80000000:
                    names.append(self.cstring(entry + 2))
                thunk += 4
            rva += 20
        return names

    def resources(self):
        """(type, name, language) -> (rva, size) of every resource."""
        base, size = self.directories[2]
        found = {}

        def walk(rva, path):
            named, ids = self.u16(rva + 12), self.u16(rva + 14)
            for i in range(named + ids):
                ident, target = struct.unpack_from("<II", self.data,
                                                   self.offset(rva + 16 + 8 * i))
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), path + [ident])
                else:
                    data_rva, data_size = struct.unpack_from("<II", self.data,
                                                             self.offset(base + target))
                    found[tuple(path + [ident])] = (data_rva, data_size)

        if size:
            walk(base, [])
        return found


def symbols_of_map(path):
    """Address -> symbol and symbol -> address, from lld-link's map."""
    by_address, by_name = {}, {}
    for line in open(path):
        parts = line.split()
        if len(parts) >= 3 and re.fullmatch(r"[0-9a-f]{4}:[0-9a-f]{8}", parts[0]) and \
                re.fullmatch(r"[0-9a-f]{16}", parts[2]):
            address = int(parts[2], 16)
            by_address.setdefault(address, parts[1])
            by_name[parts[1]] = address
    return by_address, by_name


def virtuals_by_class(headers):
    """Class -> (base, virtual functions it declares in order), from the framework headers."""
    classes = {}
    for header in headers:
        text = open(header).read()
        for match in re.finditer(r"^class (?:CV_API )?(\w+)(?: : public (\w+))?[^{;]*\{(.*?)^\};",
                                 text, re.S | re.M):
            name, base, body = match.groups()
            functions = re.findall(r"^\s*virtual [^;(]*?(~?\w+)\(", body, re.M)
            classes[name] = (base, [f for f in functions if not f.startswith("~")])
    return classes


def slot_order(classes, name):
    """The vtable of `name` as the ABI lays it out: the destructor, then each class's new
    virtual functions from the root down, in declaration order."""
    chain = []
    while name in classes:
        chain.append(name)
        name = classes[name][0]
    slots = ["~"]
    for cls in reversed(chain):
        for function in classes[cls][1]:
            if function not in slots:
                slots.append(function)
    return slots


def slot_name(symbol):
    if symbol.startswith("??_G"):
        return "~"  # scalar deleting destructor
    match = re.match(r"\?(\w+)@", symbol)
    return match.group(1) if match else symbol


def main():
    module, map_path, source = sys.argv[1:4]
    image = Image(module)

    check(image.machine == 0x14C and image.characteristics & 0x2000, "a 32-bit x86 DLL")
    string_pointer = {
        "??0ICVStringPtr@@QAE@XZ", "??0ICVStringPtr@@QAE@PAVICVString@@@Z",
        "??0ICVStringPtr@@QAE@ABV0@@Z", "??1ICVStringPtr@@QAE@XZ",
        "?GetPtr@ICVStringPtr@@QBEPAVICVString@@XZ", "??BICVStringPtr@@QBEPAVICVString@@XZ",
        "??CICVStringPtr@@QBEPAVICVString@@XZ", "??DICVStringPtr@@QBEAAVICVString@@XZ",
        "?CopyString@ICVStringPtr@@QAEXABVICVString@@@Z",
        "??8ICVStringPtr@@QBE_NPBVICVString@@@Z"}
    exports = image.exports()
    check(sorted(exports) == sorted({"GetReader"} | string_pointer),
          "exports are GetReader and the ICVStringPtr members, nothing else: %s" % exports)

    dlls = sorted(d.lower() for d in image.imported_dlls())
    check(dlls == ["corvane.dll", "kernel32.dll", "ucrtbase.dll", "vcruntime140.dll"],
          "imports Corvane.dll, kernel32 and the runtime DLLs only: %s" % dlls)

    # Nothing that would tie the module to the framework's RTTI or to class-specific array
    # operators of Format.
    names = image.imported_names()
    check("__RTDynamicCast" not in names and "__RTtypeid" not in names,
          "no RTTI look-up on framework objects (no __RTDynamicCast, no __RTtypeid)")
    check(not [n for n in names if n.startswith(("??_UFormat@@", "??_VFormat@@"))],
          "no Format::operator new[] or delete[]")

    # SafeSEH: NO_SEH clear, a load configuration whose handler table is not empty.
    check(not image.dll_characteristics & 0x400, "IMAGE_DLLCHARACTERISTICS_NO_SEH is clear")
    config_rva, config_size = image.directories[10]
    if check(config_size >= 72, "a load configuration up to the SafeSEH fields"):
        table, count = image.u32(config_rva + 64), image.u32(config_rva + 68)
        check(table != 0 and count > 0, "a SafeSEH handler table (%d handlers)" % count)

    # The string table: 18 texts in blocks of language 1033 only.
    blocks = {k: v for k, v in image.resources().items() if k[0] == 6}
    check(blocks and all(k[2] == 1033 for k in blocks), "string blocks in language 1033 only")
    texts = 0
    for rva, size in blocks.values():
        at, end = image.offset(rva), image.offset(rva) + size
        while at < end:
            length = struct.unpack_from("<H", image.data, at)[0]
            texts += length != 0
            at += 2 + 2 * length
    check(texts == 18, "18 strings in the string table (found %d)" % texts)

    # Vtables, read from the image at the addresses the map gives.
    by_address, by_name = symbols_of_map(map_path)
    classes = virtuals_by_class(["%s/host/%s" % (source, h) for h in
                                 ("reader.h", "element.h", "document_model.h", "stream.h",
                                  "preferences.h")])
    vtables = {
        "PlainTextReader": "CVReader",
        "TextPublication": "CVDPublication", "TextParentStory": "CVDParentStory",
        "TextChildStory": "CVDChildStory", "TextRunList": "Element",
        "TextCharacterRun": "CVDCharacterRun",
        "TextCharacterAttributes": "CVDCharacterAttributes",
        "TextMemXferBytes": "CVMemXferBytes",
        "TextBooleanPreference": "CVBooleanPreference",
        "TextIntegerPreference": "CVIntegerPreference",
        "TextGroupPreference": "CVGroupPreference", "TextEnumPreference": "CVEnumPreference"}
    check(slot_order(classes, "CVReader") == [
        "~", "CanRead", "GetImportPrefs", "Init", "Reset", "GetPublication", "GetNextElement",
        "GetSupportedFormats", "GetMEPrefs", "GetFileVersion", "SetPositionsInBytes",
        "GetNoOfWarnings", "GetNthWarningCode", "AddWarning"], "CVReader's slots as expected")
    for cls, base in vtables.items():
        symbol = "??_7%s@plaintext@@6B@" % cls
        if not check(symbol in by_name, "the vtable of %s is in the map" % cls):
            continue
        if not check(base in classes, "%s found in the framework's headers" % base):
            continue
        expected = slot_order(classes, base)
        address = by_name[symbol]
        actual = [slot_name(by_address.get(image.u32(address - image.image_base + 4 * i), "?"))
                  for i in range(len(expected))]
        check(actual == expected, "slots of %s:\n  expected %s\n  found    %s" %
              (cls, expected, actual))

    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
