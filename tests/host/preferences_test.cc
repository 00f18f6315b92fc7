// The framework's preferences and preference list: names and value texts from the module's
// string table, values in and out, ownership of members and value ids, and the injected
// faults (exhausted memory in Add, refused reads).
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/memory.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/dynamic_library.h"
#include "host/standin/resources.h"
#include "host/strings.h"
#include "host/value.h"

namespace {

using cvstandin::FailureMode;

// The string table of the test library (string_note_library.cc): 100 "Yes" (and "Ja" in
// language 1031), 101 "Platform", 102 "", 103 "Größe"; nothing else.
class Preferences : public testing::Test {
 protected:
  // The reset comes first, so that a fault or observer set by an earlier test cannot reach this
  // one. It leaves the chosen module alone, which is why the string table is selected separately
  // here and dropped separately in TearDown.
  void SetUp() override {
    cvstandin::ResetFramework();
    handle = cvstandin::OpenLibrary(CV_STRING_NOTE_LIBRARY);
    ASSERT_NE(handle, nullptr) << cvstandin::LibraryError();
    ASSERT_TRUE(cvstandin::SetResourceModule(handle));
    // Taken last, so that blocks already live once the library and its table are in place do not
    // count as the test's own.
    live = cvstandin::GetMemoryStats().liveBlocks;
  }
  // GoogleTest runs this even when an assertion in SetUp has failed. The reset lifts injected
  // faults, and the module is deselected while its handle is still open.
  void TearDown() override {
    cvstandin::ResetFramework();
    cvstandin::SetResourceModule(nullptr);
    cvstandin::CloseLibrary(handle);
  }

  // The difference is unsigned: releasing more blocks than the test took would wrap to a huge
  // number, so a check for 0 catches that as well as a leak.
  unsigned long LiveBlocks() const { return cvstandin::GetMemoryStats().liveBlocks - live; }

  // A value-id array from the memory service, as an enumeration takes it over.
  static unsigned* ValueIds(std::vector<unsigned> ids) {
    // The block is not released here. The CVEnumPreference that receives it gives it back to the
    // service in its destructor.
    auto* array = static_cast<unsigned*>(
        CVMemoryHandler::GetMemoryService()->Allocate(sizeof(unsigned) * ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
      array[i] = ids[i];
    return array;
  }

  // Stays null if the library cannot be loaded.
  void* handle = nullptr;
  unsigned long live = 0;
};

std::string MenuName(CVPreference& preference, LocaleIDEnum locale = kCVLocaleDefault) {
  CCVString name(kCVWritingScriptDefault);
  preference.GetMenuName(name, locale);
  // The return type copies the characters, since the CCVString holding them ends with this
  // function.
  return name.GetCString();
}

// A value as text: "-" for null, the text of a string, else the number.
std::string Shown(Value* raw) {
  // Takes ownership at once, so the value is deleted on every return path below.
  std::unique_ptr<Value> value(raw);
  if (value == nullptr) return "-";
  CCVString text(kCVWritingScriptDefault);
  // The overload follows from the argument's type, and the result tells whether the value holds
  // that kind. The added quotes keep an empty string (two quotes) apart from null (a dash), and
  // the text 1 apart from the number 1.
  if (value->GetContent(text)) return "\"" + std::string(text.GetCString()) + "\"";
  int number = 0;
  return value->GetContent(number) ? std::to_string(number) : "?";
}

// The result must replace whatever the argument held, even by null.
Value* const kUnset = reinterpret_cast<Value*>(alignof(Value));

std::string Current(CVPreference& preference) {
  // The marker is neither null nor a real object and is only compared, never dereferenced. If the
  // call leaves the argument alone, the result is "unset" instead of a dash, so a null result has
  // to be written explicitly.
  Value* value = kUnset;
  preference.GetCurrentValue(value);
  return value == kUnset ? "unset" : Shown(value);
}

std::string Default(CVPreference& preference) {
  Value* value = kUnset;
  preference.GetDefaultValue(value);
  return value == kUnset ? "unset" : Shown(value);
}

// The value is deleted when this function returns. A test that reads it back afterwards thus also
// shows that the preference kept a copy of the content and not the pointer.
void SetValue(CVPreference& preference, std::unique_ptr<Value> value) {
  Value* raw = value.get();
  preference.SetCurrentValue(raw);
  EXPECT_EQ(raw, value.get());  // the caller keeps its value
}

std::unique_ptr<Value> Bool16(short content) {
  // Starting from null means that a factory that stores nothing yields an empty unique_ptr, not a
  // stray pointer.
  Value* value = nullptr;
  ValueUtil::CreateValueBool16(content, value);
  return std::unique_ptr<Value>(value);
}
std::unique_ptr<Value> Integer(int content) {
  Value* value = nullptr;
  ValueUtil::CreateValueInteger32(content, value);
  return std::unique_ptr<Value>(value);
}
std::unique_ptr<Value> Text(const char* content) {
  Value* value = nullptr;
  ValueUtil::CreateValueString(CCVString(content, kCVWritingScriptDefault), value);
  return std::unique_ptr<Value>(value);
}

TEST_F(Preferences, NamesComeFromTheGivenNameOrTheStringTable) {
  CVBooleanPreference fromTable(1, 100);
  // 102 is in the table with an empty text while 555 is not in it at all; both must read as an
  // empty name.
  CVIntegerPreference emptyText(3, 102);
  CVGroupPreference noEntry(555);
  // Shares id 100 with fromTable, whose table text is "Yes", so reading "Character Set:" proves
  // that a given name wins over the table.
  CVEnumPreference named(CCVString("Character Set:", kCVWritingScriptDefault), 100, 0, nullptr,
                         kCVLocaleDefault);
  // HasName reports only a name given at construction, even where the table can supply one.
  EXPECT_FALSE(fromTable.HasName());
  EXPECT_TRUE(named.HasName());
  EXPECT_EQ(MenuName(fromTable), "Yes");
  EXPECT_EQ(MenuName(fromTable, kCVLocaleEnglishUS), "Yes");
  EXPECT_EQ(MenuName(fromTable, static_cast<LocaleIDEnum>(1031)), "Ja");
  // A language without the entry falls back to English (United States).
  EXPECT_EQ(MenuName(fromTable, static_cast<LocaleIDEnum>(1036)), "Yes");
  EXPECT_EQ(MenuName(emptyText), "");
  EXPECT_EQ(MenuName(noEntry), "");
  EXPECT_EQ(MenuName(named), "Character Set:");
  EXPECT_EQ(fromTable.GetId(), 100u);

  // Without a module's table, only given names remain.
  cvstandin::SetResourceModule(nullptr);
  // The same object read "Yes" above, so the table is consulted at each call and its text is not
  // kept in the preference.
  EXPECT_EQ(MenuName(fromTable), "");
  EXPECT_EQ(MenuName(named), "Character Set:");
}

TEST_F(Preferences, BooleanAndIntegerValues) {
  CVBooleanPreference flag(1, 5300);
  CVIntegerPreference count(3, 6200);
  ValueTypeEnum type = kCVValueNone;
  flag.GetType(type);
  EXPECT_EQ(type, kCVValueBool16);
  count.GetType(type);
  EXPECT_EQ(type, kCVValueInteger32);
  EXPECT_EQ(Default(flag), "1");
  EXPECT_EQ(Current(count), "3");

  SetValue(flag, Bool16(0));
  SetValue(count, Integer(8));
  // A value of another kind, or none, changes nothing.
  SetValue(flag, Integer(1));
  SetValue(count, Bool16(1));
  SetValue(count, Text("9"));
  Value* none = nullptr;
  count.SetCurrentValue(none);
  // Had a value been converted, the flag would now read 1 and the count 1 or 9. The defaults stay
  // as constructed, whatever the current value is.
  EXPECT_EQ(Current(flag), "0");
  EXPECT_EQ(Default(flag), "1");
  EXPECT_EQ(Current(count), "8");
  EXPECT_EQ(Default(count), "3");

  // Shown prints both kinds as plain numbers, so the kind itself is checked here. The caller owns
  // the value it gets and deletes it.
  Value* value = nullptr;
  flag.GetCurrentValue(value);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetType(), kCVValueBool16);
  delete value;
}

TEST_F(Preferences, EnumerationTextsAndCurrentValue) {
  CVEnumPreference choice(CCVString("Choice:", kCVWritingScriptDefault), 1000, 3,
                          ValueIds({101, 100, 777}), kCVLocaleDefault);
  ValueTypeEnum type = kCVValueNone;
  choice.GetType(type);
  EXPECT_EQ(type, kCVValueString);
  ASSERT_EQ(choice.GetNumberOfEnumerations(), 3);
  const struct {
    int n;
    unsigned id;
    const char* text;
  } values[] = {{0, 101, "Platform"}, {1, 100, "Yes"}, {2, 777, ""}, {3, 0, ""}, {-1, 0, ""}};
  for (const auto& v : values) {
    SCOPED_TRACE(v.n);
    EXPECT_EQ(choice.GetNthValueId(v.n), v.id);
    // Filled beforehand, so that an id without a text and an index out of range must both clear
    // the argument, not just leave it alone.
    CCVString text("stale", kCVWritingScriptDefault);
    choice.GetNthEnumerationString(v.n, text, kCVLocaleDefault);
    EXPECT_STREQ(text.GetCString(), v.text);
  }
  CCVString german(kCVWritingScriptDefault);
  choice.GetNthEnumerationString(1, german, static_cast<LocaleIDEnum>(1031));
  EXPECT_STREQ(german.GetCString(), "Ja");

  // Unset, it reads as its first value.
  EXPECT_FALSE(choice.HasCurrentValue());
  EXPECT_EQ(Default(choice), "\"Platform\"");
  EXPECT_EQ(Current(choice), "\"Platform\"");
  // Any text is taken, offered or not, through either setter; other kinds are not.
  choice.SetCurrentValue(CCVString("Not offered", kCVWritingScriptDefault));
  EXPECT_TRUE(choice.HasCurrentValue());
  EXPECT_EQ(Current(choice), "\"Not offered\"");
  SetValue(choice, Text("Yes"));
  EXPECT_EQ(Current(choice), "\"Yes\"");
  SetValue(choice, Integer(1));
  EXPECT_EQ(Current(choice), "\"Yes\"");
  // An empty text still counts as a set value: the preference does not fall back to "Platform".
  choice.SetCurrentValue(CCVString("", kCVWritingScriptDefault));
  EXPECT_EQ(Current(choice), "\"\"");
  EXPECT_EQ(Default(choice), "\"Platform\"");
  EXPECT_EQ(choice.GetLocale(), kCVLocaleDefault);

  CVEnumPreference empty(CCVString("Empty:", kCVWritingScriptDefault), 2000, 0, nullptr,
                         kCVLocaleDefault);
  EXPECT_EQ(empty.GetNumberOfEnumerations(), 0);
  // With no value ids there is no first value to fall back on, so both reads give null until a
  // text is set.
  EXPECT_EQ(Default(empty), "-");
  EXPECT_EQ(Current(empty), "-");
  empty.SetCurrentValue(CCVString("Something", kCVWritingScriptDefault));
  EXPECT_EQ(Current(empty), "\"Something\"");
}

TEST_F(Preferences, EnumerationReleasesItsValueIdsToTheService) {
  {
    CVEnumPreference choice(CCVString("Choice:", kCVWritingScriptDefault), 1000, 2,
                            ValueIds({100, 101}), kCVLocaleDefault);
    // The one block is the id array; the preference itself is on the stack.
    EXPECT_EQ(LiveBlocks(), 1u);
  }
  EXPECT_EQ(LiveBlocks(), 0u);
}

// A preference that logs its id when it is destroyed.
class LoggedPreference : public CVBooleanPreference {
 public:
  // The log is held by reference and must outlive the preference, so the tests declare it before
  // the lists that own these objects.
  LoggedPreference(unsigned id, std::vector<unsigned>& log)
      : CVBooleanPreference(0, id), log_(log) {}
  ~LoggedPreference() override { log_.push_back(GetId()); }

 private:
  std::vector<unsigned>& log_;
};

TEST_F(Preferences, ListsOwnTheirEntriesAndGroupsTheirMembers) {
  std::vector<unsigned> destroyed;
  {
    auto* list = new CVPreferenceList;  // the host's own: any storage will do
    EXPECT_EQ(LiveBlocks(), 0u);

    auto* members = cvstandin::NewGroupList();  // a group's: in the memory service
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(LiveBlocks(), 1u);
    members->Add(new LoggedPreference(5100, destroyed));
    members->Add(new LoggedPreference(5200, destroyed));
    auto* group = new CVGroupPreference(5000);
    group->SetConstituentPreferenceList(members);
    CVPreferenceList* got = nullptr;
    group->GetConstituentPreferenceList(&got);
    EXPECT_EQ(got, members);
    EXPECT_EQ(Current(*group), "-");
    EXPECT_EQ(Default(*group), "-");

    // Replacing the members deletes the old list with its entries.
    auto* replaced = cvstandin::NewGroupList();
    replaced->Add(new LoggedPreference(5300, destroyed));
    auto* second = new CVGroupPreference(6000);
    second->SetConstituentPreferenceList(replaced);
    auto* replacement = cvstandin::NewGroupList();
    replacement->Add(new LoggedPreference(6100, destroyed));
    second->SetConstituentPreferenceList(replacement);
    EXPECT_EQ(destroyed, (std::vector<unsigned>{5300}));

    list->Add(group);
    list->Add(nullptr);
    for (unsigned id = 1; id <= 20; ++id)  // past the first room of the entry array
      list->Add(new LoggedPreference(id, destroyed));
    list->Add(second);
    ASSERT_EQ(list->GetCount(), 22);
    CVPreference* entry = nullptr;
    list->GetNthPreference(0, &entry);
    EXPECT_EQ(entry, group);
    list->GetNthPreference(21, &entry);
    EXPECT_EQ(entry, second);
    list->GetNthPreference(22, &entry);
    EXPECT_EQ(entry, nullptr);
    list->GetNthPreference(-1, &entry);
    EXPECT_EQ(entry, nullptr);
    destroyed.clear();
    delete list;
  }
  std::vector<unsigned> expected = {5100, 5200};
  for (unsigned id = 1; id <= 20; ++id)
    expected.push_back(id);
  expected.push_back(6100);
  EXPECT_EQ(destroyed, expected);
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Preferences, ListWithoutMemory) {
  cvstandin::FailAllocation(1, FailureMode::kTransient);
  EXPECT_EQ(cvstandin::NewGroupList(), nullptr);

  std::vector<unsigned> destroyed;
  std::unique_ptr<CVPreferenceList> list(new CVPreferenceList);
  ASSERT_NE(list, nullptr);
  cvstandin::FailAllocation(1, FailureMode::kTransient);
  // The entry cannot be stored: the list deletes the preference and says so.
  EXPECT_THROW(list->Add(new LoggedPreference(1, destroyed)), std::bad_alloc);
  EXPECT_EQ(destroyed, (std::vector<unsigned>{1}));
  EXPECT_EQ(list->GetCount(), 0);
  list->Add(new LoggedPreference(2, destroyed));
  EXPECT_EQ(list->GetCount(), 1);

  // Growing the entry array later fails the same way and keeps the entries there are.
  for (unsigned id = 3; list->GetCount() < 8; ++id)
    list->Add(new LoggedPreference(id, destroyed));
  cvstandin::FailAllocation(1, FailureMode::kPersistent);
  EXPECT_THROW(list->Add(new LoggedPreference(99, destroyed)), std::bad_alloc);
  cvstandin::ClearAllocationFailure();
  EXPECT_EQ(list->GetCount(), 8);
  EXPECT_EQ(destroyed.back(), 99u);
  list.reset();
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(Preferences, InjectedReadFault) {
  CVBooleanPreference faulty(1, 6100);
  CVIntegerPreference other(3, 6200);
  // Has the same id as the boolean preference, which shows that the fault goes by id and not by
  // kind.
  CVEnumPreference choice(CCVString("Choice:", kCVWritingScriptDefault), 6100, 1, ValueIds({100}),
                          kCVLocaleDefault);
  cvstandin::FailPreferenceReads(6100);
  Value* value = nullptr;
  EXPECT_THROW(faulty.GetCurrentValue(value), cvstandin::FrameworkFault);
  EXPECT_THROW(faulty.GetDefaultValue(value), cvstandin::FrameworkFault);
  EXPECT_THROW(choice.GetCurrentValue(value), cvstandin::FrameworkFault);
  // None of the three throwing reads stored a value, so there is nothing to delete.
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(Current(other), "3");
  // Names and setting still work.
  EXPECT_EQ(MenuName(choice), "Choice:");
  SetValue(faulty, Bool16(0));

  // Id 0 lifts the fault. The 0 set while reads were refused is now visible, so setting was not
  // blocked.
  cvstandin::FailPreferenceReads(0);
  EXPECT_EQ(Current(faulty), "0");
  cvstandin::FailPreferenceReads(6100);
  cvstandin::ResetFramework();
  // The reset lifts the fault too but keeps the string table: the unset choice reads as its first
  // value, id 100, which still resolves to "Yes".
  EXPECT_EQ(Current(choice), "\"Yes\"");
}

}  // namespace
