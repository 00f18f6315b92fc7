/*
 * Builds the two renderings of the character-set catalogue as strings, an aligned table and JSON
 * lines, and leaves the printing to the caller. Both walk the catalogue's names rather than its
 * rows, so an entry with two names is listed twice with the same index. Code page, script and
 * aliases come from the row that the name's index points to. The variants, names that add a byte
 * order or a decoding or that are refused, come from a list of their own and are put into words by
 * one shared helper, so that both renderings describe them alike.
 */
#include "tools/cvhost/charset_listing.h"

#include <cstdio>

#include "hostside/json.h"
#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/text_decoder.h"

namespace cvhost {
namespace {

using plaintext::kCatalogue;

// kAny would give "PC" as well, so VariantEffect asks only once it has ruled kAny out.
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

// The order of the tests matters: a refused variant also holds an entry index and would otherwise
// be described as selecting it, and a variant with a byte order has an empty conversion, which
// must not reach ConverterFor. "gbk" passes both tests and is described by its own conversion, for
// code page 936.
std::string VariantEffect(const CharsetVariant& variant) {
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

std::string CharsetTable() {
  std::string out;
  char line[512];
  // The header's column widths are those of the row format in the loop below; change both together
  // or the columns no longer line up.
  std::snprintf(line, sizeof line, "%-28s %5s  %-32s %6s  %-34s %s\n", "NAME", "INDEX", "CODE PAGE",
                "SCRIPT", "CONVERTER", "ALSO");
  out += line;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    const plaintext::CatalogueRow& row = kCatalogue[entry.index];
    std::string also;
    for (const std::string& alias : SpaceSeparated(row.aliases))
      also += (also.empty() ? "" : ", ") + alias;
    // snprintf cuts a row that does not fit `line`, its line break included, so a longer alias
    // list needs a larger buffer. The temporary strings behind c_str() live until the call ends.
    std::snprintf(line, sizeof line, "%-28s %5d  %-32s %6d  %-34s %s\n", entry.name, entry.index,
                  DescribeCodePage(row.codePage).c_str(), row.writingScript,
                  ConverterOf(entry.index).c_str(), also.c_str());
    out += line;
  }
  out += "\nNames that say more than their entry:\n";
  for (const CharsetVariant& variant : CharsetVariants()) {
    std::string names;
    for (const std::string& word : SpaceSeparated(variant.names))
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
    for (const std::string& alias : SpaceSeparated(row.aliases)) {
      if (!first) out += ',';
      first = false;
      cvhostside::AppendJsonString(out, alias);
    }
    out += "],\"variants\":[";
    first = true;
    // The whole variant list is searched for each name, and one variant gives an object for each
    // of its words: "gbk cp936 windows-936" becomes three objects with the same effect under entry
    // 8.
    for (const CharsetVariant& variant : CharsetVariants()) {
      if (variant.index != entry.index) continue;
      for (const std::string& word : SpaceSeparated(variant.names)) {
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
