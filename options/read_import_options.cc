// The reading of the options the user confirmed, from the list that the offering made. Entries
// and group members are found by position alone (the table in options/offered_list.h); what a
// position does not hold, or a preference that gives no value, leaves its field at the initial
// value.
#include <memory>

#include "host/preferences.h"
#include "host/strings.h"
#include "host/value.h"
#include "options/catalogue.h"
#include "options/offered_list.h"

namespace plaintext {
namespace {

CVPreference* Nth(CVPreferenceList* list, int n) {
  CVPreference* preference = nullptr;
  if (list != nullptr) list->GetNthPreference(n, &preference);
  return preference;
}

// The members of the group at position `n`; null when the position holds no group or the group
// has no members.
CVPreferenceList* GroupMembers(CVPreferenceList* list, const OfferedPreference& entry) {
  auto* group = dynamic_cast<CVGroupPreference*>(Nth(list, entry.position));
  if (group == nullptr) return nullptr;
  CVPreferenceList* members = nullptr;
  group->GetConstituentPreferenceList(&members);
  return members;
}

// The current value of preference `n` of `list` copied into `content`: a CCVString for an
// enumeration, a short for a Boolean, an int for an integer. False, with `content` untouched,
// when there is no such preference or it gives no value of that kind.
template <typename T>
bool ReadValue(CVPreferenceList* list, const OfferedPreference& entry, T& content) {
  CVPreference* preference = Nth(list, entry.position);
  if (preference == nullptr) return false;
  Value* raw = nullptr;
  preference->GetCurrentValue(raw);
  const std::unique_ptr<Value> value(raw);
  return value != nullptr && value->GetContent(content);
}

Platform PlatformForText(const CCVString& text) {
  if (text == "PC") return Platform::kPc;
  if (text == "Macintosh") return Platform::kMacintosh;
  if (text == "MACTEL") return Platform::kMactel;
  return Platform::kPc;
}

}  // namespace

ImportOptions* ReadImportOptions(CVPreferenceList* list, PublicationSettings*& settings) {
  CCVString text(kCVWritingScriptDefault);
  auto* options = new ImportOptions;
  if (options == nullptr || list == nullptr) return options;

  try {
    // An enumeration without a value reads as a text that matches nothing.
    if (ReadValue(list, kCharacterSetEntry, text))
      options->characterSet = CharacterSetIndexForName(text);
    if (ReadValue(list, kPlatformEntry, text)) options->platform = PlatformForText(text);

    // Entry 2, the dictionary enumeration, is not read: entry 5 gives the dictionary language.

    if (CVPreferenceList* returns = GroupMembers(list, kReturnsGroupEntry)) {
      short flag = 0;
      if (ReadValue(returns, kLineEndReturnsMember, flag))
        options->removeLineEndReturns = flag != 0;
      if (ReadValue(returns, kParagraphReturnsMember, flag))
        options->removeParagraphReturns = flag != 0;
      if (ReadValue(returns, kTypographersQuotesMember, flag)) {
        if (settings == nullptr) settings = new PublicationSettings;
        // Without memory for the settings the choice would be lost: no record then, so that
        // Init fails the import instead of running it with the other choice.
        if (settings == nullptr) {
          delete options;
          return nullptr;
        }
        settings->useTypographersQuotes = flag != 0;
      }
    }

    if (CVPreferenceList* spaces = GroupMembers(list, kSpacesGroupEntry)) {
      short flag = 0;
      if (ReadValue(spaces, kSpacesToTabMember, flag) && flag != 0) {
        options->spacesToTab = true;
        std::int32_t count = 0;
        if (ReadValue(spaces, kSpacesToTabCountMember, count)) options->spacesToTabCount = count;
      }
    }

    std::int32_t dictionaryLanguage = 0;
    if (ReadValue(list, kDictionaryLanguageEntry, dictionaryLanguage))
      options->dictionaryLanguage = dictionaryLanguage;

    // Entry 6, the byte-order findings, is for the user's eyes only.
  } catch (...) {
    // The framework failed while the list was read: the record keeps what was read so far.
  }
  return options;
}

}  // namespace plaintext
