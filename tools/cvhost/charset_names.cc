#include "tools/cvhost/charset_names.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "hostside/json.h"
#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/text_decoder.h"

namespace cvhost {
namespace {

using plaintext::kCatalogue;
using plaintext::TextConversion;

// Usual names that select an entry with something more than the entry says, or that are
// refused because nothing in the catalogue reads them as they say.
struct Variant {
  const char* names;  // separated by spaces
  int index;          // the entry it selects
  ByteOrder byteOrder;
  TextConversion conversion;  // all empty: the entry's own
  const char* refusal;        // why the names are refused, or null
};

constexpr TextConversion kGbk = {
    .multiByteTable = "cp936", .iconv = "CP936", .icu = "windows-936", .windowsCodePage = 936};
constexpr TextConversion kLatin1 = {
    .iconv = "ISO-8859-1", .icu = "ISO-8859-1", .windowsCodePage = 28591, .c1Controls = true};

constexpr Variant kVariants[] = {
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

// Lower case without spaces, hyphens and underscores: "Shift_JIS" and "shift-jis" are one name.
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

std::vector<std::string> Words(const char* text) {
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

bool HasConversion(const TextConversion& conversion) {
  return conversion.table != nullptr || conversion.iconv != nullptr || conversion.icu != nullptr ||
         conversion.windowsCodePage != 0 || conversion.utf8;
}

CharsetChoice EntryChoice(int index) {
  return {kCatalogue[index].names[0].name, index, ByteOrder::kAny, &kCatalogue[index].conversion};
}

const char* PlatformOf(ByteOrder order) {
  return order == ByteOrder::kBigEndian ? "Macintosh" : "PC";
}

bool IsMultiByte(int index) {
  return kCatalogue[index].form != plaintext::CodePageForm::kSingleByte;
}

std::string ConverterOf(int index) {
  // UTF-16 text is encoding 1, decoded as such; the row's conversion is for the one byte of
  // code-page text that a file too short for UTF-16 gives.
  if (index == plaintext::kCharacterSetUtf16) return "built in (UTF-16)";
  return ConverterFor(kCatalogue[index].conversion, IsMultiByte(index));
}

std::string VariantEffect(const Variant& variant) {
  const char* entry = kCatalogue[variant.index].names[0].name;
  if (variant.refusal != nullptr) return std::string("refused: ") + variant.refusal;
  if (variant.byteOrder != ByteOrder::kAny) {
    return std::string("selects ") + entry + " with platform " + PlatformOf(variant.byteOrder) +
           (variant.byteOrder == ByteOrder::kBigEndian ? " (big-endian)" : " (little-endian)");
  }
  return std::string("selects ") + entry + ", decoded by " +
         ConverterFor(variant.conversion, IsMultiByte(variant.index));
}

}  // namespace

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
  for (const Variant& variant : kVariants) {
    for (const std::string& word : Words(variant.names)) {
      if (folded != Folded(word)) continue;
      if (variant.refusal != nullptr) return {std::nullopt, word + " " + variant.refusal};
      CharsetChoice choice = EntryChoice(variant.index);
      choice.byteOrder = variant.byteOrder;
      if (HasConversion(variant.conversion)) choice.conversion = &variant.conversion;
      return {choice, {}};
    }
  }
  for (int index = 0; index < plaintext::kCharacterSetCount; ++index) {
    for (const std::string& word : Words(kCatalogue[index].aliases)) {
      if (folded == Folded(word)) return {EntryChoice(index), {}};
    }
  }
  // The offered list's "Unicode" is passed on as it is: no catalogue name matches it, so the
  // module takes entry 0.
  if (folded == "unicode") return {CharsetChoice{"Unicode", 0, ByteOrder::kAny, nullptr}, {}};
  return {};
}

std::optional<std::string> CatalogueNameFor(std::string_view name) {
  CharsetLookup found = LookUpCharset(name);
  if (!found.choice) return std::nullopt;
  return found.choice->catalogueName;
}

std::string CharsetTable() {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "%-28s %5s  %-32s %6s  %-34s %s\n", "NAME", "INDEX", "CODE PAGE",
                "SCRIPT", "CONVERTER", "ALSO");
  out += line;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    const plaintext::CatalogueRow& row = kCatalogue[entry.index];
    std::string also;
    for (const std::string& alias : Words(row.aliases))
      also += (also.empty() ? "" : ", ") + alias;
    std::snprintf(line, sizeof line, "%-28s %5d  %-32s %6d  %-34s %s\n", entry.name, entry.index,
                  DescribeCodePage(row.codePage).c_str(), row.writingScript,
                  ConverterOf(entry.index).c_str(), also.c_str());
    out += line;
  }
  out += "\nNames that say more than their entry:\n";
  for (const Variant& variant : kVariants) {
    std::string names;
    for (const std::string& word : Words(variant.names))
      names += (names.empty() ? "" : ", ") + word;
    out += "  " + names + ": " + VariantEffect(variant) + "\n";
  }
  std::snprintf(line, sizeof line, "\n%d character sets under %d names\n",
                plaintext::kCharacterSetCount, plaintext::kCatalogueNameCount);
  out += line;
  return out;
}

std::string CharsetJsonLines() {
  std::string out;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    const plaintext::CatalogueRow& row = kCatalogue[entry.index];
    out += "{\"name\":";
    cvhostside::AppendJsonString(out, entry.name);
    out += ",\"index\":" + std::to_string(entry.index);
    out += ",\"codePage\":" + std::to_string(row.codePage);
    out += ",\"writingScript\":" + std::to_string(row.writingScript);
    out += ",\"converter\":";
    cvhostside::AppendJsonString(out, ConverterOf(entry.index));
    out += ",\"aliases\":[";
    bool first = true;
    for (const std::string& alias : Words(row.aliases)) {
      if (!first) out += ',';
      first = false;
      cvhostside::AppendJsonString(out, alias);
    }
    out += "],\"variants\":[";
    first = true;
    for (const Variant& variant : kVariants) {
      if (variant.index != entry.index) continue;
      for (const std::string& word : Words(variant.names)) {
        if (!first) out += ',';
        first = false;
        out += "{\"name\":";
        cvhostside::AppendJsonString(out, word);
        out += ",\"effect\":";
        cvhostside::AppendJsonString(out, VariantEffect(variant));
        out += "}";
      }
    }
    out += "]}\n";
  }
  return out;
}

}  // namespace cvhost
