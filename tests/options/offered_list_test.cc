// The import options the loaded module offers, as a host sees them: the seven entries with
// their ids, kinds, names, values and texts (names without a text of their own come from the
// module's string table), what the stream's byte-order mark makes of group 6700, and the
// module's memory when the host destroys the list or the memory service fails.
#include <new>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/resources.h"
#include "host/standin/streams.h"
#include "tests/options/option_lists.h"
#include "tests/options/string_table_texts.h"
#include "tests/support/module_harness.h"
#include "tests/support/reader_test.h"

namespace {

using cvstandin::FailureMode;
using cvtest::Describe;
using cvtest::DescribeAll;

const std::vector<std::string> kOfferedForPlainText = {
    "1000 enum \"Character Set:\" named default=\"ANSI\" current=\"ANSI\" unset "
    "values[1050 \"ANSI\",1100 \"Unicode\",1150 \"ShiftJis\"] locale=0",
    "2000 enum \"Platform:\" named default=\"PC\" current=\"PC\" unset "
    "values[2050 \"PC\",2100 \"Macintosh\",2150 \"MACTEL\"] locale=0",
    "3000 enum \"Set Dictionary to:\" named default=\"English: USA\" current=\"English: USA\" "
    "unset values[3050 \"English: USA\",3100 \"English: UK\"] locale=0",
    "5000 group \"Extra Carriage Returns\" {"
    "5100 bool \"Remove at End of Every Line\" default=0 current=0; "
    "5200 bool \"Remove Between Paragraphs\" default=0 current=0; "
    "5300 bool \"Use Typographer's Quotes\" default=1 current=1}",
    "6000 group \"Extra Spaces\" {"
    "6100 bool \"Replace\" default=0 current=0; "
    "6200 int \"or More Spaces with a Tab\" default=3 current=3}",
    "3000 int \"Set Dictionary to:\" default=-1 current=-1",
    "6700 group \"\" {"
    "6300 bool \"\" default=0 current=0; "
    "6400 enum \"Text Endianness:\" named default=\"\" current=\"Big Endian\" set "
    "values[6400 \"\",6500 \"\",6600 \"\"] locale=0; "
    "6800 enum \"Unicode Encoding:\" named default=\"\" current=\"\" set "
    "values[6900 \"\",7000 \"\"] locale=0}",
};

using OfferedList = cvtest::ReaderTest;

TEST_F(OfferedList, StringTableHoldsTheEighteenTexts) {
  EXPECT_EQ(cvstandin::StringCount(), 18);
  for (const cvtest::ExpectedString& entry : cvtest::kExpectedStrings) {
    const char* text = cvstandin::LookUpString(entry.id);
    ASSERT_NE(text, nullptr) << entry.id;
    EXPECT_STREQ(text, entry.text) << entry.id;
    EXPECT_EQ(cvstandin::LookUpString(entry.id, 1031), nullptr) << entry.id;
  }
  for (unsigned id : {6300u, 6400u, 6500u, 6600u, 6700u, 6800u, 6900u, 7000u})
    EXPECT_EQ(cvstandin::LookUpString(id), nullptr) << id;
}

TEST_F(OfferedList, SevenEntriesForPlainText) {
  cvstandin::MemoryStream stream(std::string("plain text\r\n"));
  CVPreferenceList list;
  reader->GetImportPrefs(&stream, &list);
  EXPECT_EQ(DescribeAll(&list), kOfferedForPlainText);
  EXPECT_EQ(stream.Tell(), 0);
}

// Only group 6700 depends on the stream: whether a mark was found, and the texts it gives.
TEST_F(OfferedList, ByteOrderGroupFollowsTheMark) {
  const struct {
    std::vector<unsigned char> bytes;
    const char* found;
    const char* endianness;
    const char* encoding;
  } cases[] = {
      {{0xFF, 0xFE, 0x41}, "1", "Little Endian", "Unicode UTF16"},
      {{0xFF, 0xFE}, "1", "Little Endian", "Unicode UTF16"},
      {{0xFE, 0xFF}, "1", "Big Endian", "Unicode UTF16"},
      {{0xFE, 0xFF, 0x00, 0x41}, "1", "Big Endian", "Unicode UTF16"},
      {{0xEF, 0xBB, 0xBF}, "1", "Endian Independent", "Unicode UTF8"},
      {{0xEF, 0xBB, 0xBF, 'a'}, "1", "Endian Independent", "Unicode UTF8"},
      {{0xEF, 0xBB}, "0", "Big Endian", ""},
      {{0xFF, 0xFF}, "0", "Big Endian", ""},
      {{0xFE, 0xFE, 0xFF}, "0", "Big Endian", ""},
      {{0xFF}, "0", "Big Endian", ""},
      {{}, "0", "Big Endian", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    cvstandin::MemoryStream stream(c.bytes);
    stream.Seek(1, kCVSeekFromStart);  // the sniff starts from the beginning wherever it is
    CVPreferenceList list;
    reader->GetImportPrefs(&stream, &list);
    ASSERT_EQ(list.GetCount(), 7);
    EXPECT_EQ(stream.Tell(), 0);
    std::vector<std::string> expected = kOfferedForPlainText;
    expected[6] = std::string("6700 group \"\" {6300 bool \"\" default=") + c.found +
                  " current=" + c.found +
                  "; 6400 enum \"Text Endianness:\" named default=\"\" current=\"" + c.endianness +
                  "\" set values[6400 \"\",6500 \"\",6600 \"\"] locale=0; "
                  "6800 enum \"Unicode Encoding:\" named default=\"\" current=\"" +
                  c.encoding + "\" set values[6900 \"\",7000 \"\"] locale=0}";
    EXPECT_EQ(DescribeAll(&list), expected);
  }
}

// A stream delivering one byte per read still shows its mark; one that cannot be read shows
// none. Either is back at its start.
TEST_F(OfferedList, SniffCopesWithShortAndFailingReads) {
  const std::vector<unsigned char> utf8 = {0xEF, 0xBB, 0xBF, 'a'};
  {
    cvstandin::StreamScript script;
    script.maxRead = 1;
    cvstandin::ScriptedStream stream(utf8, script);
    CVPreferenceList list;
    reader->GetImportPrefs(&stream, &list);
    ASSERT_EQ(list.GetCount(), 7);
    EXPECT_EQ(cvtest::CurrentText(cvtest::Member(&list, 6, 2)), "\"Unicode UTF8\"");
    EXPECT_EQ(stream.Tell(), 0);
  }
  {
    cvstandin::StreamScript script;
    script.failReadAt = 1;
    cvstandin::ScriptedStream stream(utf8, script);
    CVPreferenceList list;
    reader->GetImportPrefs(&stream, &list);
    ASSERT_EQ(list.GetCount(), 7);
    EXPECT_EQ(cvtest::CurrentText(cvtest::Member(&list, 6, 0)), "0");
    EXPECT_EQ(cvtest::CurrentText(cvtest::Member(&list, 6, 2)), "\"\"");
    EXPECT_EQ(stream.Tell(), 0);
  }
}

// The offered list is added to whatever the host's list already holds.
TEST_F(OfferedList, AddsAfterTheHostsOwnEntries) {
  cvstandin::MemoryStream stream(std::string("x"));
  CVPreferenceList list;
  list.Add(new CVBooleanPreference(1, 42));
  reader->GetImportPrefs(&stream, &list);
  std::vector<std::string> entries = DescribeAll(&list);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0], "42 bool \"\" default=1 current=1");
  entries.erase(entries.begin());
  EXPECT_EQ(entries, kOfferedForPlainText);
}

// Everything the module made goes back to the memory service when the host destroys the list,
// also after the user changed every value.
TEST_F(OfferedList, DestroyingTheListReleasesEverything) {
  cvstandin::MemoryStream stream(std::vector<unsigned char>{0xFF, 0xFE, 'a', 0});
  auto* list = new CVPreferenceList;
  ASSERT_NE(list, nullptr);
  reader->GetImportPrefs(&stream, list);
  ASSERT_EQ(list->GetCount(), 7);
  EXPECT_GT(LiveBlocks(), 7u);
  cvtest::SetText(cvtest::Nth(list, 0), "ShiftJIS");
  cvtest::SetText(cvtest::Nth(list, 1), "MACTEL");
  cvtest::SetBoolean(cvtest::Member(list, 3, 2), false);
  cvtest::SetInteger(cvtest::Member(list, 4, 1), 8);
  cvtest::SetInteger(cvtest::Nth(list, 5), 49);
  delete list;
  EXPECT_EQ(LiveBlocks(), 0u);
}

// The entries of a list that ran out of memory (or whose framework threw std::bad_alloc) are
// the first entries of the full list, each complete; nothing is left behind once the host
// destroys the list; the stream is back at its start.
TEST_F(OfferedList, EveryAllocationFailureLeavesAValidPrefix) {
  const std::vector<unsigned char> bytes = {0xEF, 0xBB, 0xBF, 'a'};
  std::vector<std::string> full;
  unsigned long calls = 0;
  {
    cvstandin::MemoryStream stream(bytes);
    CVPreferenceList list;
    const unsigned long before = cvstandin::GetMemoryStats().calls;
    reader->GetImportPrefs(&stream, &list);
    calls = cvstandin::GetMemoryStats().calls - before;
    full = DescribeAll(&list);
  }
  ASSERT_EQ(full.size(), 7u);
  ASSERT_GT(calls, 0u);

  for (FailureMode mode : {FailureMode::kTransient, FailureMode::kPersistent}) {
    std::vector<std::size_t> sizes;
    for (unsigned long k = 1; k <= calls; ++k) {
      SCOPED_TRACE(testing::Message()
                   << "allocation " << k << " of " << calls
                   << (mode == FailureMode::kTransient ? " transient" : " persistent"));
      cvstandin::MemoryStream stream(bytes);
      auto* list = new CVPreferenceList;
      ASSERT_NE(list, nullptr);
      cvstandin::FailAllocation(k, mode);
      try {
        reader->GetImportPrefs(&stream, list);
      } catch (const std::bad_alloc&) {
        // A framework operation that ran out of memory; the entries added stay.
      }
      cvstandin::ClearAllocationFailure();
      EXPECT_EQ(stream.Tell(), 0);
      const std::vector<std::string> entries = DescribeAll(list);
      ASSERT_LT(entries.size(), full.size());
      EXPECT_EQ(entries, std::vector<std::string>(full.begin(), full.begin() + entries.size()));
      sizes.push_back(entries.size());
      delete list;
      EXPECT_EQ(LiveBlocks(), 0u);
    }
    // Failures late enough to leave some entries in place are among them.
    EXPECT_GT(*std::max_element(sizes.begin(), sizes.end()), 0u);
  }
}

}  // namespace
