// Confirmed options steering an import, as a host does it: it takes the list the loaded module
// offers, changes values with SetCurrentValue, hands the list to Init and reads the document.
// Each case checks the whole delivered tree: the publication's platform and quotes flag, the
// cleaned text, and the run attributes (encoding, writing script, code page, dictionary).
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/element.h"
#include "host/memory.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "tests/options/option_lists.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"

namespace {

using cvtest::Member;
using cvtest::Nth;
using Edit = std::function<void(CVPreferenceList*)>;

// The dump of a one-slice import.
std::string OneSlice(const std::string& publication, const std::string& text, int runEnd,
                     const std::string& attributes) {
  // The run's end is the index of its last byte, not a length or a character count: the six UTF-16
  // bytes of two letters and a line end give run(0,5), and the four UTF-8 bytes of "h\xC3\xA9\r"
  // give run(0,3). The closing err=0 is part of the match, so an import that ends with an error
  // code cannot pass.
  return "pub0 pub(platform=-,quotes=-,second=-,valign=0)\nbegin\n" + publication +
         "\nbegin\nparent(info=-)\nbegin\nchild(\"" + cvtest::Escape(text) + "\"){runs{run(0," +
         std::to_string(runEnd) + "){" + attributes + "}}}\nend\nend\nend\nnull err=0\n";
}

std::string Publication(int platform, int quotes) {
  return "pub(platform=" + std::to_string(platform) + ",quotes=" + std::to_string(quotes) +
         ",second=1,valign=0)";
}

// dict is text, not a number, so that a case can expect "-" where the dump shows no dictionary.
std::string Attributes(int encoding, int writingScript, int codePage, const std::string& dict) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on the chained "+".
  std::string text = "attrs(enc=";
  text += std::to_string(encoding);
  // The uni field is derived from the encoding and not passed in: 2 gives uni=0, while 0 and 1,
  // the UTF-8 and UTF-16 cases, give uni=1.
  text += encoding == 2 ? ",uni=0" : ",uni=1";
  text += ",ws=";
  text += std::to_string(writingScript);
  text += ",cp=";
  text += std::to_string(codePage);
  text += ",dict=";
  text += dict;
  text += ')';
  return text;
}

// The lambda copies the pointer, not the characters, so value must live until the edit has run.
// String literals do.
Edit Text(int n, const char* value) {
  return [=](CVPreferenceList* list) { cvtest::SetText(Nth(list, n), value); };
}
// n is the zero-based position in the offered list and m the position inside that group: Flag(3,
// 1, true) sets option 5200 and Flag(4, 0, true) sets 6100.
Edit Flag(int n, int m, bool on) {
  return [=](CVPreferenceList* list) { cvtest::SetBoolean(Member(list, n, m), on); };
}
// The count sits beside the 6100 switch in the same group and has no effect alone: with count 2
// and the switch untouched, "a   b  c" comes through unchanged.
Edit SpacesCount(int count) {
  return [=](CVPreferenceList* list) { cvtest::SetInteger(Member(list, 4, 1), count); };
}
// The option is not the number that reaches the attributes: 0 gives 45, 1 gives 0 and 49 gives 47,
// while -1 and 58 leave the dictionary at "-".
Edit Dictionary(int option) {
  return [=](CVPreferenceList* list) { cvtest::SetInteger(Nth(list, 5), option); };
}
// Edits run in the order given, each on the same list. An empty Edit in the vector would throw
// when called, so nullptr is only for passing straight to Import.
Edit All(std::vector<Edit> edits) {
  return [=](CVPreferenceList* list) {
    for (const Edit& edit : edits)
      edit(list);
  };
}

class RoundTrip : public cvtest::ReaderTest {
 protected:
  cvtest::ImportOutcome Import(const std::string& input, Edit edit) {
    cvtest::ImportRequest request;
    request.input = input;
    // Set even when edit is empty, so the "unchanged" case still asks for an import with options.
    request.withOptions = true;
    request.editOptions = std::move(edit);
    return cvtest::RunImport(reader, request);
  }
};

TEST_F(RoundTrip, EveryOptionSteersTheImport) {
  // The explicit length keeps the zero bytes. Built from the bare literal, this string would stop
  // after "a" and the big-endian one below would be empty.
  const std::string utf16le("a\0b\0\r\0", 6);
  const std::string utf16be("\0a\0b\0\r", 6);
  const std::string ansi = Attributes(2, 0, 27, "-");
  // The line-end cases share one input, "x\r\n\r\ny\nz". 5100 turns the lone line end before z
  // into a space and keeps the pair after x; 5200 shrinks the pair to one; both together give
  // "x\ry z". For spaces, the offered count turns three into a tab but leaves two, so it acts as
  // 3. UTF-16 input is read big-endian for Macintosh and little-endian for PC and MACTEL, yet the
  // delivered text is little-endian in all three.
  const struct {
    const char* name;
    std::string input;
    Edit edit;
    std::string publication;
    std::string text;
    int runEnd;
    std::string attributes;
  } cases[] = {
      {"unchanged", "a  b\r\n", nullptr, Publication(507, 1), "a  b\r", 4, ansi},
      {"ShiftJIS", "a\x81\x40\x81\x40z", Text(0, "ShiftJIS"), Publication(507, 1),
       "a\x81\x40\x81\x40z", 5, Attributes(2, 1, 31, "-")},
      {"ShiftJIS full-width spaces to a tab", "a\x81\x40\x81\x40z",
       All({Text(0, "ShiftJIS"), Flag(4, 0, true), SpacesCount(2)}), Publication(507, 1), "a\tz", 2,
       Attributes(2, 1, 31, "-")},
      {"ShiftJIS 90pv full-width spaces stay", "a\x81\x40\x81\x40z",
       All({Text(0, "ShiftJIS 90pv"), Flag(4, 0, true), SpacesCount(2)}), Publication(507, 1),
       "a\x81\x40\x81\x40z", 5, Attributes(2, 34, 32, "-")},
      {"Unicode", "ab", Text(0, "Unicode"), Publication(507, 1), "ab", 1, ansi},
      {"ASCII", "ab", Text(0, "ASCII"), Publication(507, 1), "ab", 1, Attributes(2, 0, 28, "-")},
      {"Unicode UTF16 PC", utf16le, Text(0, "Unicode UTF16"), Publication(507, 1), utf16le, 5,
       Attributes(1, 0, 54, "-")},
      {"Unicode UTF16 Macintosh", utf16be, All({Text(0, "Unicode UTF16"), Text(1, "Macintosh")}),
       Publication(508, 1), utf16le, 5, Attributes(1, 0, 54, "-")},
      {"Unicode UTF16 MACTEL", utf16le, All({Text(0, "Unicode UTF16"), Text(1, "MACTEL")}),
       Publication(509, 1), utf16le, 5, Attributes(1, 0, 54, "-")},
      {"Unicode UTF8", "h\xC3\xA9\n", Text(0, "Unicode UTF8"), Publication(507, 1), "h\xC3\xA9\r",
       3, Attributes(0, 0, 54, "-")},
      {"Macintosh code-page text", "ab", Text(1, "Macintosh"), Publication(508, 1), "ab", 1, ansi},
      {"5100", "x\r\n\r\ny\nz", Flag(3, 0, true), Publication(507, 1), "x\r\ry z", 5, ansi},
      {"5200", "x\r\n\r\ny\nz", Flag(3, 1, true), Publication(507, 1), "x\ry\rz", 4, ansi},
      {"5100 and 5200", "x\r\n\r\ny\nz", All({Flag(3, 0, true), Flag(3, 1, true)}),
       Publication(507, 1), "x\ry z", 4, ansi},
      {"5300 false", "ab", Flag(3, 2, false), Publication(507, 0), "ab", 1, ansi},
      {"6100 with the offered count", "a   b  c", Flag(4, 0, true), Publication(507, 1), "a\tb  c",
       5, ansi},
      {"6100 with count 2", "a   b  c", All({Flag(4, 0, true), SpacesCount(2)}),
       Publication(507, 1), "a\tb\tc", 4, ansi},
      {"count 2 without 6100", "a   b  c", SpacesCount(2), Publication(507, 1), "a   b  c", 7,
       ansi},
      {"dictionary -1", "ab", Dictionary(-1), Publication(507, 1), "ab", 1, ansi},
      {"dictionary 0", "ab", Dictionary(0), Publication(507, 1), "ab", 1,
       Attributes(2, 0, 27, "45")},
      {"dictionary 1", "ab", Dictionary(1), Publication(507, 1), "ab", 1,
       Attributes(2, 0, 27, "0")},
      {"dictionary 49", "ab", Dictionary(49), Publication(507, 1), "ab", 1,
       Attributes(2, 0, 27, "47")},
      {"dictionary 58", "ab", Dictionary(58), Publication(507, 1), "ab", 1, ansi},
      {"English: UK", "ab", Text(2, "English: UK"), Publication(507, 1), "ab", 1, ansi},
  };
  // The cases run one after another on the fixture's reader, so an option that survived from one
  // import would show up in a later case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cvtest::ImportOutcome outcome = Import(c.input, c.edit);
    EXPECT_EQ(outcome.dump, OneSlice(c.publication, c.text, c.runEnd, c.attributes));
    EXPECT_EQ(LiveBlocks(), 0u);
  }
}

// A framework that throws while member 0 of group 6000 is read: character set, platform and
// group 5000 apply, spaces-to-tab and the dictionary do not.
TEST_F(RoundTrip, FaultWhileReadingSpacesToTab) {
  // The fault is armed by the last edit, once the values are in place. Those for group 6000 and
  // the dictionary are set too, so their absence from the result comes from the failed read and
  // not from defaults.
  const Edit edit = All({Text(0, "ShiftJIS"), Text(1, "Macintosh"), Flag(3, 0, true),
                         Flag(3, 2, false), Flag(4, 0, true), SpacesCount(2), Dictionary(49),
                         [](CVPreferenceList*) { cvstandin::FailPreferenceReads(6100); }});
  const cvtest::ImportOutcome outcome = Import("a  b\r\nc", edit);
  // The line end became a space through 5100, but the two spaces after "a" stay although count 2
  // was asked for. That leaves six bytes, hence run end 5, and the dictionary is "-" where option
  // 49 would give 47.
  EXPECT_EQ(outcome.dump, OneSlice(Publication(508, 0), "a  b c", 5, Attributes(2, 1, 31, "-")));
  EXPECT_EQ(LiveBlocks(), 0u);
}

// A list of the host's own with only the character set and the platform.
TEST_F(RoundTrip, ListWithOnlyCharacterSetAndPlatform) {
  CVMemoryService* service = CVMemoryHandler::GetMemoryService();
  auto enumeration = [&](unsigned id, const char* text) {
    // The test never frees this array itself, yet expects no live blocks once the list is deleted:
    // ownership passes to the preference, and from there to the list.
    auto* ids = static_cast<unsigned*>(service->Allocate(sizeof(unsigned)));
    // The single choice is 1050 or 2050, the ids of "ANSI" and "PC" in the string table. The
    // expected code page 28 and platform 508 follow the text set below instead.
    ids[0] = id + 50;
    auto* preference =
        new CVEnumPreference(CCVString("", kCVWritingScriptDefault), id, 1, ids, kCVLocaleDefault);
    cvtest::SetText(preference, text);
    return preference;
  };
  auto* list = new CVPreferenceList;
  list->Add(enumeration(1000, "ASCII"));
  list->Add(enumeration(2000, "Macintosh"));

  cvstandin::MemoryStream stream(std::string("a  b\r\n"));
  reader->Init(&stream, list);
  std::string dump;
  // Each element belongs to the caller and is deleted once dumped; null ends the import.
  while (Element* element = reader->GetNextElement()) {
    dump += cvtest::DumpElement(element) + "\n";
    delete element;
  }
  // The list given to Init is kept until the reader has been reset, and only then deleted.
  reader->Reset();
  delete list;
  // Only elements are recorded here and GetPublication is not called, so there are no pub0, begin
  // or end lines. Both spaces stay, as the list has no group 6000.
  EXPECT_EQ(dump, Publication(508, 1) + "\nparent(info=-)\nchild(\"a  b\\r\"){runs{run(0,4){" +
                      Attributes(2, 0, 28, "-") + "}}}\n");
  EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
