#include "tools/cvhost/charset_names.h"

namespace cvhost {
namespace {

using plaintext::kCatalogue;
using plaintext::TextConversion;

constexpr TextConversion kGbk = {
    .multiByteTable = "cp936", .iconv = "CP936", .icu = "windows-936", .windowsCodePage = 936};
constexpr TextConversion kLatin1 = {
    .iconv = "ISO-8859-1", .icu = "ISO-8859-1", .windowsCodePage = 28591, .c1Controls = true};

constexpr CharsetVariant kVariants[] = {
    {"utf-16le", plaintext::kCharacterSetUtf16, ByteOrder::kLittleEndian, {}, nullptr},
    {"utf-16be", plaintext::kCharacterSetUtf16, ByteOrder::kBigEndian, {}, nullptr},
    {"utf-16 ucs-2",
     plaintext::kCharacterSetUtf16,
     ByteOrder::kAny,
     {},
     "says no byte order, and the catalogue's \"Unicode UTF16\" reads the byte order of the "
     "platform whatever the byte-order mark says; use utf-16le or utf-16be, or no --charset "
     "for a file that starts with a byte-order mark"},
    // GBK is a two-byte part of GB18030: the GB18030 entry marks its runs truly and cuts its
    // slices between characters; the text output decodes it as code page 936.
    {"gbk cp936 windows-936", 8, ByteOrder::kAny, kGbk, nullptr},
    // ISO-8859-1 as it is (its 80 to 9F are controls), under the ANSI entry of which it is
    // nearly all.
    {"iso-8859-1 latin1", plaintext::kCharacterSetAnsi, ByteOrder::kAny, kLatin1, nullptr},
};

// Lower case (ASCII) without spaces, hyphens and underscores: "Shift_JIS" and "shift-jis" are
// one name.
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return folded;
}

bool HasConversion(const TextConversion& conversion) {
  return conversion.table != nullptr || conversion.iconv != nullptr || conversion.icu != nullptr ||
         conversion.windowsCodePage != 0 || conversion.utf8;
}

CharsetChoice EntryChoice(int index) {
  return {kCatalogue[index].names[0].name, index, ByteOrder::kAny, &kCatalogue[index].conversion};
}

}  // namespace

std::vector<std::string> SpaceSeparated(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = text;; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') return words;
    } else {
      word += *c;
    }
  }
}

std::span<const CharsetVariant> CharsetVariants() {
  return kVariants;
}

CharsetLookup LookUpCharset(std::string_view name) {
  // An exact catalogue name first: "ShiftJis" and "ShiftJIS" fold alike and are both names.
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (name == entry.name) {
      CharsetChoice choice = EntryChoice(entry.index);
      choice.catalogueName = entry.name;
      return {choice, {}};
    }
  }
  const std::string folded = Folded(name);
  if (folded.empty()) return {};
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (folded == Folded(entry.name)) {
      CharsetChoice choice = EntryChoice(entry.index);
      choice.catalogueName = entry.name;
      return {choice, {}};
    }
  }
  for (const CharsetVariant& variant : kVariants) {
    for (const std::string& word : SpaceSeparated(variant.names)) {
      if (folded != Folded(word)) continue;
      if (variant.refusal != nullptr) return {std::nullopt, word + " " + variant.refusal};
      CharsetChoice choice = EntryChoice(variant.index);
      choice.byteOrder = variant.byteOrder;
      if (HasConversion(variant.conversion)) choice.conversion = &variant.conversion;
      return {choice, {}};
    }
  }
  for (int index = 0; index < plaintext::kCharacterSetCount; ++index) {
    for (const std::string& word : SpaceSeparated(kCatalogue[index].aliases)) {
      if (folded == Folded(word)) return {EntryChoice(index), {}};
    }
  }
  // The offered list's "Unicode" is passed on as it is: no catalogue name matches it, so the
  // module takes entry 0.
  if (folded == "unicode") {
    return {CharsetChoice{"Unicode", 0, ByteOrder::kAny, nullptr, true}, {}};
  }
  return {};
}

}  // namespace cvhost
