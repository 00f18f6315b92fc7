// The module's side of the import options, seen from inside: the classes the offered list is
// made of, that offering touches no reader state, and the ImportOptions record (and the
// publication settings) that ReadImportOptions makes of a confirmed list, including lists
// that are not the one offered and a framework that fails while the list is read.
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/memory.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "options/offered_list.h"
#include "options/preferences.h"
#include "reader/plain_text_reader.h"
#include "tests/options/option_lists.h"

namespace {

using cvtest::Member;
using cvtest::Nth;
using plaintext::ImportOptions;
using plaintext::PlainTextReader;

// The reading takes nothing from GetContent's result: a framework whose GetContent returns
// nothing (whatever the register holds), or false for a kind it converts, gives the same record.
using cvstandin::ContentResult;
constexpr ContentResult kContentResults[] = {ContentResult::kHonest, ContentResult::kAlwaysFalse,
                                             ContentResult::kAlwaysTrue};
const char* Name(ContentResult result) {
  switch (result) {
    case ContentResult::kHonest:
      return "honest";
    case ContentResult::kAlwaysFalse:
      return "always false";
    case ContentResult::kAlwaysTrue:
      return "always true";
  }
  return "?";
}

// The module class of a preference, with its members for a group.
std::string ClassOf(CVPreference* preference) {
  if (dynamic_cast<plaintext::TextBooleanPreference*>(preference) != nullptr) return "bool";
  if (dynamic_cast<plaintext::TextIntegerPreference*>(preference) != nullptr) return "int";
  if (dynamic_cast<plaintext::TextEnumPreference*>(preference) != nullptr) return "enum";
  auto* group = dynamic_cast<plaintext::TextGroupPreference*>(preference);
  if (group == nullptr) return "other";
  CVPreferenceList* members = cvtest::Members(group);
  std::string out = "group(";
  for (int i = 0; members != nullptr && i < members->GetCount(); ++i) {
    if (i > 0) out += ' ';
    out += ClassOf(Nth(members, i));
  }
  return out + ")";
}

// What a test expects of the record; `quotes` is the settings' flag, -1 for no settings.
struct Record {
  int characterSet = 0;
  int platform = 0;
  int dictionaryLanguage = -1;
  bool removeLineEndReturns = false;
  bool removeParagraphReturns = false;
  bool spacesToTab = false;
  // The record's own initial value while the count is not read.
  int spacesToTabCount = plaintext::kDefaultSpacesToTabCount;
  int quotes = -1;
};

std::string Show(const ImportOptions* options, const plaintext::PublicationSettings* settings) {
  if (options == nullptr) return "no record";
  return "cs=" + std::to_string(options->characterSet) +
         " platform=" + std::to_string(static_cast<int>(options->platform)) +
         " dict=" + std::to_string(options->dictionaryLanguage) +
         " lineEnd=" + std::to_string(options->removeLineEndReturns) +
         " paragraph=" + std::to_string(options->removeParagraphReturns) +
         " tab=" + std::to_string(options->spacesToTab) +
         " count=" + std::to_string(options->spacesToTabCount) +
         " quotes=" + (settings == nullptr ? "-" : std::to_string(settings->useTypographersQuotes));
}

std::string Show(const Record& r) {
  ImportOptions options;
  options.characterSet = r.characterSet;
  options.platform = static_cast<plaintext::Platform>(r.platform);
  options.dictionaryLanguage = r.dictionaryLanguage;
  options.removeLineEndReturns = r.removeLineEndReturns;
  options.removeParagraphReturns = r.removeParagraphReturns;
  options.spacesToTab = r.spacesToTab;
  options.spacesToTabCount = r.spacesToTabCount;
  plaintext::PublicationSettings settings;
  settings.useTypographersQuotes = r.quotes == 1;
  return Show(&options, r.quotes < 0 ? nullptr : &settings);
}

// A framework enumeration whose current text is `text`.
CVPreference* Enumeration(unsigned id, const char* text) {
  auto* ids =
      static_cast<unsigned*>(CVMemoryHandler::GetMemoryService()->Allocate(sizeof(unsigned)));
  ids[0] = id + 50;
  auto* enumeration =
      new CVEnumPreference(CCVString("", kCVWritingScriptDefault), id, 1, ids, kCVLocaleDefault);
  cvtest::SetText(enumeration, text);
  return enumeration;
}

// A framework group with `members` (none at all for an empty vector and `withList` false).
CVPreference* Group(unsigned id, std::vector<CVPreference*> members, bool withList = true) {
  auto* group = new CVGroupPreference(id);
  if (withList) {
    auto* list = cvstandin::NewGroupList();
    for (CVPreference* member : members)
      list->Add(member);
    group->SetConstituentPreferenceList(list);
  }
  return group;
}

class OptionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    cvstandin::ResetFramework();
    liveBefore = cvstandin::GetMemoryStats().liveBlocks;
    reader = new PlainTextReader;
    ASSERT_NE(reader, nullptr);
  }
  void TearDown() override {
    delete reader;
    cvstandin::ResetFramework();
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, liveBefore);
  }

  // The offered list for a plain-text stream, changed by `edit`.
  CVPreferenceList* Offered(const std::function<void(CVPreferenceList*)>& edit = nullptr) {
    auto* list = new CVPreferenceList;
    cvstandin::MemoryStream stream(std::string("text"));
    reader->GetImportPrefs(&stream, list);
    EXPECT_EQ(list->GetCount(), 7);
    if (edit) edit(list);
    return list;
  }

  // The record (and the settings' flag) that the options layer's reading makes of `list`, with
  // the framework's GetContent giving `result` meanwhile.
  static std::string Read(CVPreferenceList* list,
                          cvstandin::ContentResult result = cvstandin::ContentResult::kHonest) {
    plaintext::PublicationSettings* settings = nullptr;
    cvstandin::SetContentResult(result);
    ImportOptions* options = plaintext::ReadImportOptions(list, settings);
    cvstandin::SetContentResult(cvstandin::ContentResult::kHonest);
    std::string shown = Show(options, settings);
    delete options;
    delete settings;
    return shown;
  }

  PlainTextReader* reader = nullptr;
  unsigned long liveBefore = 0;
};

TEST_F(OptionRecord, OfferedListIsMadeOfTheModulesClasses) {
  CVPreferenceList* list = Offered();
  std::vector<std::string> classes;
  for (int i = 0; i < list->GetCount(); ++i)
    classes.push_back(ClassOf(Nth(list, i)));
  EXPECT_EQ(classes, (std::vector<std::string>{"enum", "enum", "enum", "group(bool bool bool)",
                                               "group(bool int)", "int", "group(bool enum enum)"}));
  delete list;
}

// Each preference class takes its storage from the memory service, yields null when the
// service is exhausted, and gives the storage back when deleted through the framework's base.
TEST_F(OptionRecord, PreferenceClassesUseTheModulesAllocation) {
  const CCVString name("Name:", kCVWritingScriptDefault);
  const std::function<CVPreference*()> makers[] = {
      [] { return new plaintext::TextBooleanPreference(1, 1); },
      [] { return new plaintext::TextIntegerPreference(3, 2); },
      [] { return new plaintext::TextGroupPreference(3); },
      [&] { return new plaintext::TextEnumPreference(name, 4, 0, nullptr, kCVLocaleDefault); },
  };
  for (const auto& make : makers) {
    const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
    cvstandin::FailAllocation(1, cvstandin::FailureMode::kPersistent);
    EXPECT_EQ(make(), nullptr);
    cvstandin::ClearAllocationFailure();
    CVPreference* preference = make();
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live + 1);
    delete preference;
    EXPECT_EQ(cvstandin::GetMemoryStats().liveBlocks, live);
  }
}

TEST_F(OptionRecord, OfferingLeavesTheReaderAlone) {
  cvstandin::MemoryStream input(std::vector<unsigned char>{0xFE, 0xFF, 0, 'a', 0, '\r'});
  CVPreferenceList* confirmed = Offered([](CVPreferenceList* list) {
    cvtest::SetText(Nth(list, 0), "Unicode UTF16");
    cvtest::SetText(Nth(list, 1), "Macintosh");
    cvtest::SetBoolean(Member(list, 3, 2), false);
    cvtest::SetInteger(Nth(list, 5), 12);
  });
  reader->Init(&input, confirmed);
  const ImportOptions* options = reader->Options();
  const plaintext::PublicationSettings* settings = reader->Settings();
  ASSERT_NE(options, nullptr);
  ASSERT_NE(settings, nullptr);
  const std::string before = Show(options, settings);
  const auto encoding = reader->Encoding();
  const bool swap = reader->SwapBytes();
  const long position = input.Tell();
  const int queued = reader->QueuedElements();

  cvstandin::MemoryStream other(std::vector<unsigned char>{0xEF, 0xBB, 0xBF});
  CVPreferenceList offered;
  reader->GetImportPrefs(&other, &offered);
  EXPECT_EQ(offered.GetCount(), 7);

  EXPECT_EQ(reader->Options(), options);
  EXPECT_EQ(reader->Settings(), settings);
  EXPECT_EQ(Show(reader->Options(), reader->Settings()), before);
  EXPECT_EQ(settings->filePlatform, plaintext::FilePlatform::kMacintosh);
  EXPECT_EQ(reader->Encoding(), encoding);
  EXPECT_EQ(reader->SwapBytes(), swap);
  EXPECT_EQ(input.Tell(), position);
  EXPECT_EQ(reader->QueuedElements(), queued);
  reader->Reset();
  delete confirmed;
}

// The offered list with the host's changes, read back.
TEST_F(OptionRecord, ConfirmedChoicesFillTheRecord) {
  using Edit = std::function<void(CVPreferenceList*)>;
  auto text = [](int n, const char* value) -> Edit {
    return [=](CVPreferenceList* list) { cvtest::SetText(Nth(list, n), value); };
  };
  auto flag = [](int n, int m, bool on) -> Edit {
    return [=](CVPreferenceList* list) { cvtest::SetBoolean(Member(list, n, m), on); };
  };
  auto count = [](int value) -> Edit {
    return [=](CVPreferenceList* list) { cvtest::SetInteger(Member(list, 4, 1), value); };
  };
  auto dictionary = [](int value) -> Edit {
    return [=](CVPreferenceList* list) { cvtest::SetInteger(Nth(list, 5), value); };
  };
  auto both = [](Edit a, Edit b) -> Edit {
    return [=](CVPreferenceList* list) {
      a(list);
      b(list);
    };
  };
  auto record = [](auto change) {
    Record r;
    r.quotes = 1;  // group 5000 is there, so the reading makes the settings
    change(r);
    return r;
  };
  const struct {
    const char* name;
    Edit edit;
    Record expected;
  } cases[] = {
      {"unchanged", nullptr, record([](Record&) {})},
      {"ShiftJIS", text(0, "ShiftJIS"), record([](Record& r) { r.characterSet = 3; })},
      {"ShiftJis", text(0, "ShiftJis"), record([](Record& r) { r.characterSet = 3; })},
      {"Unicode", text(0, "Unicode"), record([](Record&) {})},
      {"ASCII", text(0, "ASCII"), record([](Record& r) { r.characterSet = 20; })},
      {"Unicode UTF16", text(0, "Unicode UTF16"), record([](Record& r) { r.characterSet = 1; })},
      {"Unicode UTF8", text(0, "Unicode UTF8"), record([](Record& r) { r.characterSet = 2; })},
      {"WindowsHebrew", text(0, "WindowsHebrew"), record([](Record& r) { r.characterSet = 43; })},
      {"empty character set", text(0, ""), record([](Record&) {})},
      {"Macintosh", text(1, "Macintosh"), record([](Record& r) { r.platform = 1; })},
      {"MACTEL", text(1, "MACTEL"), record([](Record& r) { r.platform = 2; })},
      {"PC", both(text(1, "MACTEL"), text(1, "PC")), record([](Record&) {})},
      {"mactel", text(1, "mactel"), record([](Record&) {})},
      {"empty platform", text(1, ""), record([](Record&) {})},
      {"English: UK", text(2, "English: UK"), record([](Record&) {})},
      {"5100", flag(3, 0, true), record([](Record& r) { r.removeLineEndReturns = true; })},
      {"5200", flag(3, 1, true), record([](Record& r) { r.removeParagraphReturns = true; })},
      {"5300 false", flag(3, 2, false), record([](Record& r) { r.quotes = 0; })},
      {"6100 default count", flag(4, 0, true), record([](Record& r) {
         r.spacesToTab = true;
         r.spacesToTabCount = 3;
       })},
      {"6100 count 7", both(flag(4, 0, true), count(7)), record([](Record& r) {
         r.spacesToTab = true;
         r.spacesToTabCount = 7;
       })},
      {"6100 count -4", both(flag(4, 0, true), count(-4)), record([](Record& r) {
         r.spacesToTab = true;
         r.spacesToTabCount = -4;
       })},
      {"count 5 without 6100", count(5), record([](Record&) {})},
      {"dictionary -1", dictionary(-1), record([](Record&) {})},
      {"dictionary 0", dictionary(0), record([](Record& r) { r.dictionaryLanguage = 0; })},
      {"dictionary 49", dictionary(49), record([](Record& r) { r.dictionaryLanguage = 49; })},
      {"dictionary 58", dictionary(58), record([](Record& r) { r.dictionaryLanguage = 58; })},
  };
  for (ContentResult result : kContentResults) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", GetContent result " + Name(result));
      CVPreferenceList* list = Offered(c.edit);
      EXPECT_EQ(Read(list, result), Show(c.expected));
      delete list;
    }
  }
}

// Lists other than the offered one: what is missing, or gives no value of the expected kind,
// leaves its field at the initial value.
TEST_F(OptionRecord, OddListsKeepInitialValues) {
  using Build = std::function<void(CVPreferenceList*)>;
  auto boolean = [](bool on) { return new CVBooleanPreference(on ? 1 : 0, 1); };
  const struct {
    const char* name;
    Build build;
    Record expected;
  } cases[] = {
      {"empty list", [](CVPreferenceList*) {}, Record{}},
      {"entries 0 and 1 only",
       [](CVPreferenceList* list) {
         list->Add(Enumeration(1000, "ASCII"));
         list->Add(Enumeration(2000, "Macintosh"));
       },
       Record{20, 1}},
      {"entry 1 without a value after a matching entry 0",
       [](CVPreferenceList* list) {
         list->Add(Enumeration(1000, "Macintosh"));
         list->Add(Group(2000, {}, false));
       },
       Record{}},
      {"entry 0 an integer",
       [](CVPreferenceList* list) {
         list->Add(new CVIntegerPreference(3, 1000));
         list->Add(Enumeration(2000, "MACTEL"));
       },
       Record{0, 2}},
      {"group 5000 without a member list",
       [](CVPreferenceList* list) {
         list->Add(Enumeration(1000, "ANSI"));
         list->Add(Enumeration(2000, "PC"));
         list->Add(Enumeration(3000, "English: UK"));
         list->Add(Group(5000, {}, false));
         list->Add(Group(6000, {}, true));
       },
       Record{}},
      {"groups with their first members only",
       [&](CVPreferenceList* list) {
         list->Add(Enumeration(1000, "ANSI"));
         list->Add(Enumeration(2000, "PC"));
         list->Add(Enumeration(3000, "English: UK"));
         list->Add(Group(5000, {boolean(true)}));
         list->Add(Group(6000, {boolean(true)}));
         list->Add(Group(3000, {}));  // entry 5 without a value
       },
       Record{0, 0, -1, true, false, true, plaintext::kDefaultSpacesToTabCount, -1}},
      {"5300 without a value",
       [&](CVPreferenceList* list) {
         list->Add(Enumeration(1000, "ANSI"));
         list->Add(Enumeration(2000, "PC"));
         list->Add(Enumeration(3000, "English: UK"));
         list->Add(Group(5000, {boolean(true), boolean(true), Group(5300, {})}));
         list->Add(Group(6000, {boolean(false)}));
         list->Add(new CVBooleanPreference(1, 3000));  // a Boolean where the integer was
       },
       Record{0, 0, 1, true, true, false, plaintext::kDefaultSpacesToTabCount, -1}},
  };
  for (ContentResult result : kContentResults) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", GetContent result " + Name(result));
      auto* list = new CVPreferenceList;
      c.build(list);
      EXPECT_EQ(Read(list, result), Show(c.expected));
      delete list;
    }
  }
  EXPECT_EQ(Read(nullptr), Show(Record{}));
}

// An exception from the framework stops the reading: what was read stays, the rest keeps its
// initial value, and the settings keep what group 5000 gave them.
TEST_F(OptionRecord, FrameworkFaultKeepsWhatWasRead) {
  CVPreferenceList* list = Offered([](CVPreferenceList* l) {
    cvtest::SetText(Nth(l, 0), "ShiftJIS");
    cvtest::SetText(Nth(l, 1), "Macintosh");
    cvtest::SetBoolean(Member(l, 3, 0), true);
    cvtest::SetBoolean(Member(l, 3, 1), true);
    cvtest::SetBoolean(Member(l, 3, 2), false);
    cvtest::SetBoolean(Member(l, 4, 0), true);
    cvtest::SetInteger(Nth(l, 5), 49);
  });
  cvstandin::FailPreferenceReads(6100);
  EXPECT_EQ(Read(list),
            Show(Record{3, 1, -1, true, true, false, plaintext::kDefaultSpacesToTabCount, 0}));

  // Through Init the import goes on with that record.
  cvstandin::MemoryStream stream(std::string("text"));
  reader->Init(&stream, list);
  EXPECT_EQ(Show(reader->Options(), reader->Settings()),
            Show(Record{3, 1, -1, true, true, false, plaintext::kDefaultSpacesToTabCount, 0}));
  EXPECT_EQ(reader->Settings()->filePlatform, plaintext::FilePlatform::kMacintosh);
  reader->Reset();

  // A fault at the first entry leaves the whole record at its initial values.
  cvstandin::FailPreferenceReads(1000);
  EXPECT_EQ(Read(list), Show(Record{}));
  delete list;
}

// Without memory for the settings the typographer's-quotes choice cannot be kept: there is
// then no record at all, and an import through Init fails rather than run with quotes on.
// Every failed allocation gives either no record or a complete one; none leaks.
TEST_F(OptionRecord, NoMemoryForTheSettings) {
  CVPreferenceList* list = Offered([](CVPreferenceList* l) {
    cvtest::SetBoolean(Member(l, 3, 2), false);
    cvtest::SetBoolean(Member(l, 4, 0), true);
    cvtest::SetInteger(Member(l, 4, 1), 7);
    cvtest::SetInteger(Nth(l, 5), 49);
  });
  const Record full{0, 0, 49, false, false, true, 7, 0};
  const unsigned long before = cvstandin::GetMemoryStats().calls;
  ASSERT_EQ(Read(list), Show(full));
  const unsigned long calls = cvstandin::GetMemoryStats().calls - before;

  for (unsigned long k = 1; k <= calls; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k << " of " << calls);
    cvstandin::FailAllocation(k, cvstandin::FailureMode::kTransient);
    plaintext::PublicationSettings* settings = nullptr;
    ImportOptions* options = plaintext::ReadImportOptions(list, settings);
    cvstandin::ClearAllocationFailure();
    // All or nothing: never a record whose settings lost the choice.
    if (options != nullptr) {
      EXPECT_EQ(Show(options, settings), Show(full));
    }
    delete options;
    delete settings;
  }

  // The same through Init: a failed allocation fails the import, or the options are all there.
  int failed = 0;
  for (unsigned long k = 1; k <= calls + 8; ++k) {
    SCOPED_TRACE(testing::Message() << "Init, allocation " << k);
    cvstandin::MemoryStream stream(std::string("text"));
    cvstandin::FailAllocation(k, cvstandin::FailureMode::kTransient);
    reader->Init(&stream, list);
    cvstandin::ClearAllocationFailure();
    if (reader->Options() == nullptr || reader->Settings() == nullptr) {
      ++failed;
    } else {
      EXPECT_EQ(Show(reader->Options(), reader->Settings()), Show(full));
      EXPECT_EQ(reader->Settings()->filePlatform, plaintext::FilePlatform::kPc);
    }
    reader->Reset();
  }
  EXPECT_GE(failed, 2);
  delete list;
}

}  // namespace
