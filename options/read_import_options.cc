// The reading of the options the user confirmed, from the list that the offering made. Entries
// and group members are found by position alone (the table in options/offered_list.h), without
// asking a preference for its type; what a position does not hold, or a preference that gives no
// value, leaves its field at the initial value.
//
// GetContent is used for what it copies, never for a result: each variable is preset to what the
// reader takes when the preference is absent and read after the call whatever the call returns,
// so a framework whose GetContent returns nothing, or false for a kind it does not convert,
// gives the same options.
#include <memory>

#include "base/framework.h"
#include "options/catalogue.h"
#include "options/offered_list.h"

namespace plaintext {
namespace {

CVPreference* Nth(CVPreferenceList* list, int n) {
  CVPreference* preference = nullptr;
  if (list != nullptr) list->GetNthPreference(n, &preference);
  return preference;
}

// The members of the group at position `entry.position`; null when the list has no such position
// or the group has no members. The offering put a group there, and the position alone says so.
CVPreferenceList* GroupMembers(CVPreferenceList* list, const OfferedPreference& entry) {
  auto* group = static_cast<CVGroupPreference*>(Nth(list, entry.position));
  if (group == nullptr) return nullptr;
  CVPreferenceList* members = nullptr;
  group->GetConstituentPreferenceList(&members);
  return members;
}

// Copies the current value of the preference at `entry.position` of `list` into `content`, which
// the caller has preset: a CCVString for an enumeration, a short for a Boolean, an int for an
// integer. True when the preference gave a value, whatever GetContent made of it; false, with
// `content` untouched, when there is no such preference or it gives no value.
template <typename T>
bool ReadValue(CVPreferenceList* list, const OfferedPreference& entry, T& content) {
  CVPreference* preference = Nth(list, entry.position);
  if (preference == nullptr) return false;
  Value* raw = nullptr;
  preference->GetCurrentValue(raw);
  const std::unique_ptr<Value> value(raw);
  if (value == nullptr) return false;
  value->GetContent(content);
  return true;
}

// The text of an enumeration's current value; the empty text, which matches no name, when the
// value gives none.
bool ReadText(CVPreferenceList* list, const OfferedPreference& entry, CCVString& text) {
  text.SetCString("");
  return ReadValue(list, entry, text);
}

Platform PlatformForText(const CCVString& text) {
  if (TextEquals(text, "PC")) return Platform::kPc;
  if (TextEquals(text, "Macintosh")) return Platform::kMacintosh;
  if (TextEquals(text, "MACTEL")) return Platform::kMactel;
  return Platform::kPc;
}

}  // namespace

ImportOptions* ReadImportOptions(CVPreferenceList* list, PublicationSettings*& settings) {
  CCVString text(kStringScript);
  auto* options = new ImportOptions;
  if (options == nullptr || list == nullptr) return options;

  try {
    // An enumeration without a value reads as a text that matches nothing.
    if (ReadText(list, kCharacterSetEntry, text))
      options->characterSet = CharacterSetIndexForName(text);
    if (ReadText(list, kPlatformEntry, text)) options->platform = PlatformForText(text);

    // Entry 2, the dictionary enumeration, is not read: entry 5 gives the dictionary language.

    if (CVPreferenceList* returns = GroupMembers(list, kReturnsGroupEntry)) {
      short flag = options->removeLineEndReturns ? 1 : 0;
      if (ReadValue(returns, kLineEndReturnsMember, flag))
        options->removeLineEndReturns = flag != 0;
      flag = options->removeParagraphReturns ? 1 : 0;
      if (ReadValue(returns, kParagraphReturnsMember, flag))
        options->removeParagraphReturns = flag != 0;
      // Preset to what the settings hold, or start with.
      flag = settings == nullptr || settings->useTypographersQuotes ? 1 : 0;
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
      short flag = options->spacesToTab ? 1 : 0;
      if (ReadValue(spaces, kSpacesToTabMember, flag) && flag != 0) {
        options->spacesToTab = true;
        std::int32_t count = options->spacesToTabCount;
        if (ReadValue(spaces, kSpacesToTabCountMember, count)) options->spacesToTabCount = count;
      }
    }

    std::int32_t dictionaryLanguage = options->dictionaryLanguage;
    if (ReadValue(list, kDictionaryLanguageEntry, dictionaryLanguage))
      options->dictionaryLanguage = dictionaryLanguage;

    // Entry 6, the byte-order findings, is for the user's eyes only.
  } catch (...) {
    // The framework failed while the list was read: the record keeps what was read so far.
  }
  return options;
}

}  // namespace plaintext
