// Import options from any list: GetImportPrefs and then values a host should not set (of the
// wrong kind, null, texts outside the enumeration, odd counts), or a list of the input's own
// making with preferences of any kind at any position (groups at the group positions), and now
// and then a preference whose reads fail. Init reads what it can; the import that follows ends
// without an error, leaks nothing, and delivers exactly what an import gives with the offered
// list set, as a host sets it, to the options that took effect.
#include <iterator>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "host/memory.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "host/strings.h"
#include "host/value.h"
#include "hostside/preference_access.h"
#include "options/catalogue.h"

namespace {

const unsigned kIds[] = {1000, 2000, 3000, 5000, 5100, 5200, 5300, 6000, 6100, 6200, 6700, 42};

const char* const kTexts[] = {"ANSI",         "Unicode", "ShiftJis",  "Unicode UTF16",
                              "Unicode UTF8", "PC",      "Macintosh", "MACTEL",
                              "English: UK",  "",        "ShiftJIS"};

using cvhostside::Members;
using cvhostside::Nth;

std::string PickText(FuzzedDataProvider& provider) {
  const std::size_t pick = provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kTexts));
  if (pick < std::size(kTexts)) return kTexts[pick];
  return provider.ConsumeRandomLengthString(16);
}

// A value a host (or a careless one) might set.
void SetSomething(FuzzedDataProvider& provider, CVPreference* preference) {
  Value* value = nullptr;
  switch (provider.ConsumeIntegralInRange(0, 5)) {
    case 0: {
      const short content = provider.ConsumeIntegralInRange<short>(-2, 2);
      ValueUtil::CreateValueBool16(content, value);
      break;
    }
    case 1: {
      const int content = provider.ConsumeBool() ? provider.ConsumeIntegralInRange(-3, 9)
                                                 : provider.ConsumeIntegral<int>();
      ValueUtil::CreateValueInteger32(content, value);
      break;
    }
    case 2: {
      const unsigned content = provider.ConsumeIntegral<unsigned>();
      ValueUtil::CreateValueUnInteger32(content, value);
      break;
    }
    case 3:
      ValueUtil::CreateValueString(CCVString(PickText(provider).c_str(), kCVWritingScriptDefault),
                                   value);
      break;
    case 4:
      break;  // null
    default:
      if (auto* enumeration = dynamic_cast<CVEnumPreference*>(preference)) {
        enumeration->SetCurrentValue(
            CCVString(PickText(provider).c_str(), kCVWritingScriptDefault));
      }
      return;
  }
  preference->SetCurrentValue(value);
  delete value;
}

CVPreference* MakePreference(FuzzedDataProvider& provider, bool groupsToo);

// A group with members of any kind, or none.
CVPreference* MakeGroup(FuzzedDataProvider& provider, unsigned id) {
  if (provider.ConsumeBool()) return new CVGroupPreference(id);  // without members
  auto* group = new CVGroupPreference(id);
  auto* members = cvstandin::NewGroupList();
  if (members == nullptr) cvfuzz::Fail("the memory service is exhausted");
  for (int n = provider.ConsumeIntegralInRange(0, 4); n > 0; --n)
    members->Add(MakePreference(provider, false));
  group->SetConstituentPreferenceList(members);
  return group;
}

CVPreference* MakePreference(FuzzedDataProvider& provider, bool groupsToo) {
  const unsigned id = kIds[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kIds) - 1)];
  switch (provider.ConsumeIntegralInRange(0, groupsToo ? 3 : 2)) {
    case 0:
      return new CVBooleanPreference(provider.ConsumeIntegralInRange<short>(0, 1), id);
    case 1:
      return new CVIntegerPreference(provider.ConsumeIntegralInRange(-1, 5), id);
    case 2: {
      const int count = provider.ConsumeIntegralInRange(0, 3);
      auto* values = static_cast<unsigned*>(CVMemoryHandler::GetMemoryService()->Allocate(
          static_cast<unsigned>(sizeof(unsigned) * (count + 1))));
      if (values == nullptr) cvfuzz::Fail("the memory service is exhausted");
      const unsigned valueIds[] = {1050, 1100, 1150, 2050, 2100, 2150};
      for (int i = 0; i < count; ++i)
        values[i] = valueIds[provider.ConsumeIntegralInRange<std::size_t>(0, 5)];
      return new CVEnumPreference(CCVString("", kCVWritingScriptDefault), id, count, values,
                                  kCVLocaleDefault);
    }
    default:
      return MakeGroup(provider, id);
  }
}

// Every preference of the list and of its groups, in order.
void Collect(CVPreferenceList* list, std::vector<CVPreference*>& all) {
  for (int i = 0; i < (list != nullptr ? list->GetCount() : 0); ++i) {
    CVPreference* preference = Nth(list, i);
    all.push_back(preference);
    Collect(Members(preference), all);
  }
}

// Reads `list` by position as Init should, with the framework's own reads: an entry or member
// that is missing or gives no value of the kind wanted leaves the initial value, and a read
// that throws ends the reading with what was read so far.
cvfuzz::Settings ReadBack(CVPreferenceList* list) {
  cvfuzz::Settings read;
  read.spacesToTabCount = plaintext::kDefaultSpacesToTabCount;  // the record's initial value
  const auto get = [](CVPreference* preference, auto& content) {
    if (preference == nullptr) return false;
    Value* raw = nullptr;
    preference->GetCurrentValue(raw);
    const std::unique_ptr<Value> value(raw);
    return value != nullptr && value->GetContent(content);
  };
  try {
    CCVString text(kCVWritingScriptDefault);
    read.characterSetText = "";
    if (get(Nth(list, 0), text)) read.characterSetText = text.GetCString();
    read.platformText = "";
    if (get(Nth(list, 1), text)) read.platformText = text.GetCString();
    if (CVPreferenceList* returns = Members(Nth(list, 3))) {
      short flag = 0;
      if (get(Nth(returns, 0), flag)) read.removeLineEndReturns = flag != 0;
      if (get(Nth(returns, 1), flag)) read.removeParagraphReturns = flag != 0;
      if (get(Nth(returns, 2), flag)) read.useTypographersQuotes = flag != 0;
    }
    if (CVPreferenceList* spaces = Members(Nth(list, 4))) {
      short flag = 0;
      if (get(Nth(spaces, 0), flag) && flag != 0) {
        read.spacesToTab = true;
        int count = 0;
        if (get(Nth(spaces, 1), count)) read.spacesToTabCount = count;
      }
    }
    int dictionaryLanguage = 0;
    if (get(Nth(list, 5), dictionaryLanguage)) read.dictionaryLanguage = dictionaryLanguage;
  } catch (...) {
  }
  return read;
}

// The settings a host would set in the offered list to get the same import.
cvfuzz::Settings Canonical(const cvfuzz::Settings& read) {
  cvfuzz::Settings settings = read;
  const int characterSet = cvfuzz::CharacterSetOf(read.characterSetText);
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (entry.index == characterSet) {
      settings.characterSetText = entry.name;
      break;
    }
  }
  const char* const platforms[] = {"PC", "Macintosh", "MACTEL"};
  settings.platformText = platforms[static_cast<int>(cvfuzz::PlatformOf(read.platformText))];
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  CVReader* reader = cvfuzz::Reader();
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  const bool offered = provider.ConsumeIntegralInRange(0, 3) != 0;
  const int edits = provider.ConsumeIntegralInRange(0, 12);
  const unsigned failingId =
      provider.ConsumeIntegralInRange(0, 5) == 0
          ? kIds[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kIds) - 1)]
          : 0;
  const std::string input = provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange(0, 64));

  auto* list = new CVPreferenceList;
  if (list == nullptr) cvfuzz::Fail("the memory service is exhausted");
  if (offered) {
    cvstandin::MemoryStream stream(input);
    reader->GetImportPrefs(&stream, list);
    if (list->GetCount() != 7) cvfuzz::Fail("the offered list does not hold seven entries");
  } else {
    // Any kind at any position, but a group where the offered list has one: the reader takes
    // positions 3 and 4 as groups without asking, as it takes every entry by its position.
    const int count = provider.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
      const unsigned id =
          kIds[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(kIds) - 1)];
      list->Add(i == 3 || i == 4 ? MakeGroup(provider, id) : MakePreference(provider, true));
    }
  }
  std::vector<CVPreference*> all;
  Collect(list, all);
  for (int edit = 0; edit < edits && !all.empty(); ++edit)
    SetSomething(provider, all[provider.ConsumeIntegralInRange<std::size_t>(0, all.size() - 1)]);

  cvstandin::FailPreferenceReads(failingId);
  const cvfuzz::Settings read = ReadBack(list);
  const cvhostside::ImportOutcome outcome = cvfuzz::ImportWithList(reader, input, list);
  cvstandin::FailPreferenceReads(0);
  delete list;
  if (outcome.errorCode != 0) cvfuzz::Fail("error code " + std::to_string(outcome.errorCode));

  auto* canonicalList = new CVPreferenceList;
  if (canonicalList == nullptr) cvfuzz::Fail("the memory service is exhausted");
  cvstandin::MemoryStream stream(input);
  reader->GetImportPrefs(&stream, canonicalList);
  const cvfuzz::Settings settings = Canonical(read);
  cvfuzz::Apply(canonicalList, settings);
  const cvhostside::ImportOutcome canonical = cvfuzz::ImportWithList(reader, input, canonicalList);
  delete canonicalList;
  if (cvstandin::GetMemoryStats().liveBlocks != live) cvfuzz::Fail("blocks leaked");

  if (outcome.dump != canonical.dump || outcome.stories != canonical.stories) {
    cvfuzz::Fail("the import differs from one with the options that took effect:\n" + outcome.dump +
                 "--- with the offered list set to them:\n" + canonical.dump);
  }
  cvfuzz::CheckSlicing(outcome, input, settings);
  cvfuzz::CheckDocument(outcome.dump, outcome.stories);
  return 0;
}
