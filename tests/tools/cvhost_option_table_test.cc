// cvhost's option table against what is written by hand about it: the manual page names every
// option with its words and its default, and the counts of the catalogue's names and character
// sets that the manual page, the README, docs/host-integration.md and base/import_options.h give
// are the catalogue's. And the checks of values that both host programs make.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "options/catalogue_names.h"
#include "tools/cvhost/option_table.h"
#include "tools/cvhost/option_values.h"

namespace {

using cvhost::OptionKind;
using cvhost::OptionRow;

// Reads a file named relative to the source tree. Streaming the buffer touches only `text`'s
// state, so `in` stays good unless the open failed. A missing file therefore fails the EXPECT but
// does not stop the test: the caller goes on with an empty string.
std::string Source(const std::string& path) {
  std::ifstream in(std::string(CV_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in.good() || in.eof()) << path;
  return text.str();
}

// Runs of blanks and line ends as one space.
std::string OneLine(const std::string& text) {
  // Lets a phrase be searched for whole even where the source wraps it. Blanks at either end
  // shrink to one space and are not removed.
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// An entry of the manual page's option list: the line after .TP that names it, and its text.
struct ManEntry {
  std::string heading;
  std::string text;
};

// The entries of the manual page, with "\-" as "-" and the font requests left out.
std::vector<ManEntry> ManEntries() {
  // One pass over the lines with a single state, `heading`, which is true just after .TP. The next
  // line that is not itself a request handled here becomes the entry's heading, and later lines
  // are added to its text.
  std::istringstream page(Source("tools/cvhost/cvhost.1.in"));
  std::vector<ManEntry> entries;
  bool heading = false;
  for (std::string line; std::getline(page, line);) {
    // This comes first so that options written with roff's escaped hyphens compare equal to the
    // flags in the option table.
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    if (line == ".TP") {
      entries.push_back({});
      heading = true;
      continue;
    }
    if (line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0 || line.rfind(".PP", 0) == 0) {
      heading = false;
      if (!entries.empty()) entries.push_back({});  // what follows belongs to no entry
      continue;
    }
    // Lines before the first .TP belong to no entry, and back() below needs one to exist.
    if (entries.empty()) continue;
    // Together the three replacements turn `.BR -o ", " --output` into `-o ,  --output`: the
    // request goes, then inline font changes, then quotes. Blanks and commas stay, and HasWord
    // relies on them as word borders.
    line = std::regex_replace(line, std::regex(R"(^\.(B|I|BI|BR|IR|RB|RI|IP)( |$))"), "");
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex("\""), "");
    if (heading) {
      entries.back().heading = line;
      heading = false;
    } else {
      entries.back().text += line + " ";
    }
  }
  return entries;
}

// Whether `word` stands in `text` as a word of its own.
bool HasWord(const std::string& text, const std::string& word) {
  // `word` goes into the pattern unescaped, so it must hold no characters special to a regex. Only
  // a blank, a comma, a bar or an end of the text borders a word: `-o` is not found inside
  // `--output`, nor `--out` in `--output`.
  return std::regex_search(text, std::regex("(^|[ ,|])" + word + "($|[ ,|])"));
}

TEST(CvhostOptionTable, TheManualPageNamesEveryOptionWithItsWordsAndDefault) {
  const std::vector<ManEntry> entries = ManEntries();
  for (const OptionRow& row : cvhost::kOptionTable) {
    SCOPED_TRACE(row.flag);
    const ManEntry* found = nullptr;
    for (const ManEntry& entry : entries) {
      // There is no break, so the last matching entry wins. The pointer stays valid because
      // `entries` is const for the whole test.
      if (HasWord(entry.heading, row.flag)) found = &entry;
    }
    ASSERT_NE(found, nullptr) << "no entry in the manual page";
    if (row.shortFlag[0] != '\0') {
      EXPECT_TRUE(HasWord(found->heading, row.shortFlag)) << found->heading;
    }
    // A word option is excused from showing its value name in the heading. Its words are looked
    // for below, in the heading and text together.
    if (row.valueName[0] != '\0' && row.kind != OptionKind::kWord) {
      EXPECT_TRUE(HasWord(found->heading, row.valueName)) << found->heading;
    }
    const std::string text = OneLine(found->heading + " " + found->text);
    for (const std::string& word : cvhost::SpaceSeparated(row.words)) {
      EXPECT_NE(text.find(word), std::string::npos) << word;
    }
    // The closing full stop is part of the search, so a default of 1 is not satisfied by "Default:
    // 10.".
    if (row.defaultText[0] != '\0') {
      EXPECT_NE(text.find(std::string("Default: ") + row.defaultText + "."), std::string::npos)
          << text;
    }
  }
}

TEST(CvhostOptionTable, CountsOfTheCatalogueAreTheCataloguesWhereverWritten) {
  const int sets = plaintext::kCharacterSetCount, names = plaintext::kCatalogueNameCount;
  // "12 character sets under their 34 names" gives 12 and 34; "their" may be left out.
  const std::regex counts(R"((\d+) character sets under (?:their )?(\d+) names)");
  for (const char* path : {"README.md", "tools/cvhost/cvhost.1.in"}) {
    SCOPED_TRACE(path);
    const std::string text = OneLine(Source(path));
    int found = 0;
    for (std::sregex_iterator m(text.begin(), text.end(), counts), end; m != end; ++m, ++found) {
      EXPECT_EQ(std::stoi((*m)[1]), sets) << m->str();
      EXPECT_EQ(std::stoi((*m)[2]), names) << m->str();
    }
    // Without this the test would pass on a page whose sentence was reworded so that the pattern
    // no longer matches.
    EXPECT_GT(found, 0);
  }
  // The table of the texts of preference 1000 holds each name once, a row for each set.
  const std::string integration = Source("docs/host-integration.md");
  // The match holds iterators into the string searched, so that string has to be a named variable
  // that outlives each use of `said`.
  std::smatch said;
  ASSERT_TRUE(std::regex_search(integration, said, std::regex(R"(exactly the (\d+) texts)")));
  EXPECT_EQ(std::stoi(said[1]), names);
  const std::size_t table = integration.find("| Text of preference 1000 |");
  ASSERT_NE(table, std::string::npos);
  std::istringstream rows(integration.substr(table));
  std::vector<std::string> listed;
  int rowCount = 0;
  // The table ends at the first line that does not start with a bar. Its heading and separator
  // rows are passed over because only data rows open with a backquoted name.
  for (std::string line; std::getline(rows, line) && line.rfind("|", 0) == 0;) {
    if (line.rfind("| `", 0) != 0) continue;
    ++rowCount;
    // Only the first column is taken, so backquoted text in later columns is not counted as a
    // name. In "| `a`, `b` | x |" the second bar is at 11, and the 10 characters from 1 hold both
    // names.
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    const std::regex quoted("`([^`]*)`");
    for (std::sregex_iterator m(cell.begin(), cell.end(), quoted), end; m != end; ++m)
      listed.push_back((*m)[1]);
  }
  EXPECT_EQ(rowCount, sets);
  // This must be an ASSERT, since the loop below indexes `listed` up to `names`. That loop
  // compares by position, so the document has to keep the catalogue's order as well as its names.
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(names));
  for (int i = 0; i < names; ++i)
    EXPECT_EQ(listed[static_cast<std::size_t>(i)], plaintext::kCatalogueNames[i].name);
  const std::string options = Source("base/import_options.h");
  ASSERT_TRUE(std::regex_search(options, said, std::regex(R"(Catalogue index 0 to (\d+))")));
  // Indexes start at 0, so the last one is one less than the number of sets.
  EXPECT_EQ(std::stoi(said[1]), sets - 1);
}

TEST(CvhostOptionTable, EveryFlagNamesOneOptionOfEachCommand) {
  for (const cvhost::CommandName& command : cvhost::kCommandNames) {
    if (command.bit == 0) continue;
    for (const OptionRow& row : cvhost::kOptionTable) {
      if ((row.commands & command.bit) == 0) continue;
      // Comparing addresses shows that the lookup returns this very row. If two rows of one
      // command shared a flag, the comparison would fail for at least one of them.
      EXPECT_EQ(cvhost::FindOption(row.flag, command.bit), &row) << command.name << row.flag;
      if (row.shortFlag[0] != '\0') {
        EXPECT_EQ(cvhost::FindOption(row.shortFlag, command.bit), &row) << row.shortFlag;
      }
    }
  }
  // A word option's default is one of its words.
  for (const OptionRow& row : cvhost::kOptionTable) {
    if (row.kind != OptionKind::kWord || row.defaultText[0] == '\0') continue;
    EXPECT_GE(cvhost::WordIndex(row, row.defaultText), 0) << row.flag;
  }
}

TEST(CvhostOptionValues, ValuesAreFoldedCheckedAndRefusedInTheToolsWords) {
  using cvhost::OptionId;
  using cvhost::Row;
  struct Case {
    OptionId option;
    const char* given;
    // Compared as a prefix only, so a row may give just the opening words of a message.
    const char* refusal;    // what the refusal starts with, or null when the value is taken
    const char* canonical;  // the value as the programs use it
  };
  // Platform and charset names are folded, while position words must match exactly. An exact
  // catalogue spelling is kept, as with "ShiftJIS", although "Shift_JIS" becomes "ShiftJis". One
  // past the largest 32-bit int is refused as no whole number, not as out of range.
  const std::vector<Case> cases = {
      {OptionId::kPlatform, "macintosh", nullptr, "Macintosh"},
      {OptionId::kPlatform, "MacTel", nullptr, "MACTEL"},
      {OptionId::kPlatform, "Mac", "must be one of PC, Macintosh, MACTEL, not 'Mac'", ""},
      {OptionId::kPositions, "units", nullptr, "units"},
      {OptionId::kPositions, "Units", "must be one of bytes, units, not 'Units'", ""},
      {OptionId::kCharset, "AUTO", nullptr, "auto"},
      {OptionId::kCharset, "utf-8", nullptr, "Unicode UTF8"},
      {OptionId::kCharset, "Shift_JIS", nullptr, "ShiftJis"},
      {OptionId::kCharset, "ShiftJIS", nullptr, "ShiftJIS"},
      {OptionId::kCharset, "GBK", nullptr, "GB18030"},
      {OptionId::kCharset, "unicode", nullptr, "Unicode"},
      {OptionId::kCharset, "utf-16", "utf-16 says no byte order", ""},
      {OptionId::kCharset, "EBCDIC", "unknown charset 'EBCDIC'", ""},
      {OptionId::kSpacesToTab, "1", nullptr, "1"},
      {OptionId::kSpacesToTab, "2147483647", nullptr, "2147483647"},
      {OptionId::kSpacesToTab, "0", "must be 1 or more, not 0", ""},
      {OptionId::kSpacesToTab, "-2", "must be 1 or more, not -2", ""},
      {OptionId::kSpacesToTab, "2147483648", "needs a whole number, not '2147483648'", ""},
      {OptionId::kSpacesToTab, "+3", "needs a whole number", ""},
      {OptionId::kSpacesToTab, " 3", "needs a whole number", ""},
      {OptionId::kSpacesToTab, "", "needs a whole number, not ''", ""},
      {OptionId::kDictionary, "0", nullptr, "0"},
      {OptionId::kDictionary, "-5", "must be 0 or more, not -5", ""},
      {OptionId::kOutput, "", "needs a file name", ""},
      {OptionId::kOutputDir, "", "needs a directory", ""},
      {OptionId::kModule, "", "needs a path", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Row(c.option).flag) + " " + c.given);
    const std::string refusal = cvhost::CheckOptionValue(Row(c.option), c.given);
    // The canonical value is checked only for accepted input; in refused rows that column is not
    // read.
    if (c.refusal == nullptr) {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(cvhost::CanonicalValue(Row(c.option), c.given), c.canonical);
    } else {
      EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    }
  }
}

TEST(CvhostOptionValues, ANameOfAByteOrderSetsThePlatformOrContradictsIt) {
  using cvhost::OptionId;
  using cvhost::Row;
  struct Case {
    const char* charset;
    const char* platform;  // given, or null
    const char* result;    // the platform then set, or null when refused
  };
  for (const Case& c : std::vector<Case>{{"utf-16be", nullptr, "Macintosh"},
                                         {"utf-16le", nullptr, "PC"},
                                         {"utf-16le", "mactel", "MACTEL"},
                                         {"utf-16be", "PC", nullptr},
                                         {"utf-16le", "Macintosh", nullptr},
                                         {"Unicode UTF16", nullptr, nullptr}}) {
    SCOPED_TRACE(std::string(c.charset) + " " + (c.platform ? c.platform : "-"));
    cvhost::PreferenceSettings settings;
    // Both values are taken before Complete, which is where a contradiction between them is
    // reported.
    settings.Take(Row(OptionId::kCharset), c.charset);
    if (c.platform != nullptr) settings.Take(Row(OptionId::kPlatform), c.platform);
    const std::string refusal = settings.Complete(false);
    // A null result means a refusal only when a platform was given. "Unicode UTF16" without one
    // completes and leaves the platform unset, hence the nullopt below.
    if (c.result == nullptr && c.platform != nullptr) {
      EXPECT_NE(refusal.find("contradicts it"), std::string::npos) << refusal;
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(settings.Value(OptionId::kPlatform),
                c.result == nullptr ? std::nullopt : std::optional<std::string>(c.result));
    }
  }
  // An absent charset and a written "auto" both count as choosing the charset, but with
  // Complete(true) only the written one is refused, in a message that names --no-options.
  cvhost::PreferenceSettings none;
  EXPECT_EQ(none.Complete(true), "");
  EXPECT_TRUE(none.ChoosesCharset());
  cvhost::PreferenceSettings automatic;
  automatic.Take(Row(OptionId::kCharset), "auto");
  EXPECT_TRUE(automatic.ChoosesCharset());
  EXPECT_NE(automatic.Complete(true).find("--no-options"), std::string::npos);
}

}  // namespace
