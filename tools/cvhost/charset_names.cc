#include "tools/cvhost/charset_names.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "hostside/json.h"
#include "options/catalogue_names.h"
#include "tools/cvhost/code_pages.h"

namespace cvhost {
namespace {

struct Alias {
  const char* name;       // written as people write it; compared folded
  const char* catalogue;  // the catalogue name it selects
};

// Names in common use for the catalogue's character sets. Latin-1 and ISO-8859-1 select ANSI,
// the Windows superset of ISO-8859-1 that decodes every Latin-1 text the same way.
constexpr Alias kAliases[] = {
    {"utf-8", "Unicode UTF8"},
    {"utf-16", "Unicode UTF16"},
    {"utf-16le", "Unicode UTF16"},
    {"utf-16be", "Unicode UTF16"},
    {"ucs-2", "Unicode UTF16"},
    {"cp1252", "ANSI"},
    {"windows-1252", "ANSI"},
    {"latin1", "ANSI"},
    {"iso-8859-1", "ANSI"},
    {"us-ascii", "ASCII"},
    {"shift_jis", "ShiftJIS"},
    {"sjis", "ShiftJIS"},
    {"cp932", "ShiftJIS 90ms"},
    {"windows-31j", "ShiftJIS 90ms"},
    {"gbk", "GB2312"},
    {"cp936", "GB2312"},
    {"euc-cn", "GB2312"},
    {"big5", "Chinese Big 5"},
    {"cp950", "Chinese Big 5"},
    {"euc-kr", "KSC5601"},
    {"cp949", "KSC5601"},
    {"cp1250", "Windows CE"},
    {"windows-1250", "Windows CE"},
    {"cp1251", "Windows Cyrillic"},
    {"windows-1251", "Windows Cyrillic"},
    {"cp1253", "Windows Greek"},
    {"windows-1253", "Windows Greek"},
    {"cp1254", "Windows Turkish"},
    {"windows-1254", "Windows Turkish"},
    {"cp1255", "WindowsHebrew"},
    {"windows-1255", "WindowsHebrew"},
    {"cp1256", "WindowsArabic"},
    {"windows-1256", "WindowsArabic"},
    {"cp1257", "Windows Baltic"},
    {"windows-1257", "Windows Baltic"},
    {"cp852", "Central European CP852"},
    {"ibm852", "Central European CP852"},
    {"cp855", "Cyrillic CP855"},
    {"ibm855", "Cyrillic CP855"},
    {"iso-8859-2", "Central European ISO-8859-2"},
    {"latin2", "Central European ISO-8859-2"},
    {"iso-8859-5", "Cyrillic ISO-8859-5"},
    {"iso-8859-7", "Greek ISO-8859-7"},
    {"iso-8859-9", "Turkish ISO-8859-9"},
    {"latin5", "Turkish ISO-8859-9"},
    {"koi8-r", "Koi8 Russian"},
    {"koi8-u", "Koi8 Ukrainian"},
    {"macintosh", "Macintosh Roman"},
    {"macroman", "Macintosh Roman"},
    {"mac-centraleurope", "Macintosh CE"},
    {"maccyrillic", "Macintosh Cyrillic"},
    {"macgreek", "Macintosh Greek"},
    {"macturkish", "Macintosh Turkish"},
    {"maccroatian", "Macintosh Croatian"},
    {"macicelandic", "Macintosh Icelandic"},
    {"macromanian", "Macintosh Romanian"},
    {"macukrainian", "Macintosh Ukrainian"},
    {"macarabic", "MacintoshArabic"},
    {"machebrew", "MacintoshHebrew"},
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

std::vector<std::string> AliasesOf(const char* catalogue) {
  std::vector<std::string> names;
  for (const Alias& alias : kAliases) {
    if (std::string_view(alias.catalogue) == catalogue) names.emplace_back(alias.name);
  }
  return names;
}

}  // namespace

std::optional<std::string> CatalogueNameFor(std::string_view name) {
  // An exact catalogue name first: "ShiftJis" and "ShiftJIS" fold alike and are both names.
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (name == entry.name) return std::string(entry.name);
  }
  const std::string folded = Folded(name);
  if (folded.empty()) return std::nullopt;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (folded == Folded(entry.name)) return std::string(entry.name);
  }
  for (const Alias& alias : kAliases) {
    if (folded == Folded(alias.name)) return std::string(alias.catalogue);
  }
  // The offered list's "Unicode" is passed on as it is: no catalogue name matches it, so the
  // module takes entry 0.
  if (folded == "unicode") return std::string("Unicode");
  return std::nullopt;
}

std::string CharsetTable() {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "%-28s %5s  %-32s %6s  %s\n", "NAME", "INDEX", "CODE PAGE",
                "SCRIPT", "ALSO");
  out += line;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    plaintext::ScriptAndCodePage runs = plaintext::ScriptAndCodePageForCharacterSet(entry.index);
    std::string also;
    for (const std::string& alias : AliasesOf(entry.name))
      also += (also.empty() ? "" : ", ") + alias;
    std::snprintf(line, sizeof line, "%-28s %5d  %-32s %6d  %s\n", entry.name, entry.index,
                  DescribeCodePage(runs.codePage).c_str(), runs.writingScript, also.c_str());
    out += line;
  }
  std::snprintf(line, sizeof line, "%d character sets under %d names\n",
                plaintext::kCharacterSetCount, plaintext::kCatalogueNameCount);
  out += line;
  return out;
}

std::string CharsetJsonLines() {
  std::string out;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    plaintext::ScriptAndCodePage runs = plaintext::ScriptAndCodePageForCharacterSet(entry.index);
    out += "{\"name\":";
    cvhostside::AppendJsonString(out, entry.name);
    out += ",\"index\":" + std::to_string(entry.index);
    out += ",\"codePage\":" + std::to_string(runs.codePage);
    out += ",\"writingScript\":" + std::to_string(runs.writingScript);
    out += ",\"aliases\":[";
    bool first = true;
    for (const std::string& alias : AliasesOf(entry.name)) {
      if (!first) out += ',';
      first = false;
      cvhostside::AppendJsonString(out, alias);
    }
    out += "]}\n";
  }
  return out;
}

}  // namespace cvhost
