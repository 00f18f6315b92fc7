// Encoding selection at Init: the byte-order mark decides and is skipped, the character-set
// option may override the encoding but never the bytes skipped, and fewer than two bytes are
// always code-page text.
#include <string>

#include "gtest/gtest.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "host/strings.h"
#include "reader/plain_text_reader.h"
#include "tests/support/module_harness.h"

extern "C" CVReader* GetReader();

namespace {

using plaintext::PlainTextReader;

struct Case {
  std::string start;
  const char* characterSet;  // null: Init without a list
  const char* platform;
  int encoding;
  bool swap;
  long skipped;
};

TEST(EncodingSelection, Table) {
  cvstandin::ResetFramework();
  auto* reader = static_cast<PlainTextReader*>(GetReader());
  ASSERT_NE(reader, nullptr);
  const Case cases[] = {
      {"\xFF\xFE", nullptr, nullptr, 1, false, 2},
      {"\xFF\xFE"
       "a\0",
       nullptr, nullptr, 1, false, 2},
      {"\xFE\xFF\0a", nullptr, nullptr, 1, true, 2},
      {"\xEF\xBB\xBFx", nullptr, nullptr, 0, false, 3},
      {"\xEF\xBB", nullptr, nullptr, 2, false, 0},
      {"\xFF\xFF", nullptr, nullptr, 2, false, 0},
      {"abc", nullptr, nullptr, 2, false, 0},
      {"", nullptr, nullptr, 2, false, 0},
      {"\xFF\xFE", "ANSI", "Macintosh", 1, false, 2},
      {"\xFE\xFF", "ShiftJIS", "PC", 1, true, 2},
      {"ab", "Unicode UTF16", "PC", 1, false, 0},
      {"ab", "Unicode UTF16", "MACTEL", 1, false, 0},
      {"ab", "Unicode UTF16", "Macintosh", 1, true, 0},
      {"\xEF\xBB\xBF"
       "ab",
       "Unicode UTF16", "PC", 1, false, 3},
      {"\xFF\xFE"
       "ab",
       "Unicode UTF8", "PC", 0, false, 2},
      {"\xFE\xFF"
       "ab",
       "Unicode UTF8", "Macintosh", 0, false, 2},
      {"ab", "Unicode UTF8", "PC", 0, false, 0},
      {"a", "Unicode UTF16", "Macintosh", 2, false, 0},
      {"a", "Unicode UTF8", "PC", 2, false, 0},
      {"", "Unicode UTF16", "PC", 2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + cvtest::Escape(c.start) + " charset " +
                 (c.characterSet ? c.characterSet : "(none)") + " platform " +
                 (c.platform ? c.platform : "(none)"));
    cvstandin::MemoryStream stream(c.start);
    CVPreferenceList* list = nullptr;
    if (c.characterSet != nullptr) {
      list = new CVPreferenceList;
      ASSERT_NE(list, nullptr);
      reader->GetImportPrefs(&stream, list);
      static_cast<CVEnumPreference*>(cvtest::FindPreference(list, 1000))
          ->SetCurrentValue(CCVString(c.characterSet, kCVWritingScriptDefault));
      static_cast<CVEnumPreference*>(cvtest::FindPreference(list, 2000))
          ->SetCurrentValue(CCVString(c.platform, kCVWritingScriptDefault));
    }
    reader->Init(&stream, list);
    EXPECT_EQ(reader->Encoding(), c.encoding);
    EXPECT_EQ(reader->SwapBytes(), c.swap);
    EXPECT_EQ(stream.Tell(), c.skipped);
    reader->Reset();
    delete list;
  }
  delete reader;
}

}  // namespace
