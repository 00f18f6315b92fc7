/*
 * Searches preference lists and reads or sets the values in them through the framework's own
 * calls. Lookups by position and by id both rest on Nth and Members, which pass null along, so
 * chained lookups need no checks in between. Setters create a Value, hand it over and delete it on
 * return; the readers fetch one with ValueOf and give it to a function that takes it over.
 */
#include "hostside/preference_access.h"

#include "host/preferences.h"
#include "host/standin/value_content.h"
#include "host/strings.h"
#include "host/value.h"
#include "hostside/element_reading.h"

namespace cvhostside {
namespace {

// Takes ownership of `raw`, which may be null. The text is copied into the result before the value
// is deleted; a value whose content cannot be read as text gives none.
std::optional<std::string> TakeText(Value* raw) {
  OwnedValue value(raw);
  if (!value) return std::nullopt;
  CCVString text(kCVWritingScriptDefault);
  if (!cvstandin::ContentOf(*value, text)) return std::nullopt;
  return std::string(text.GetCString());
}

enum class Held { kCurrent, kDefault };

// The preference's current or default value, the caller's to delete.
Value* ValueOf(CVPreference& preference, Held held) {
  // Stays null when the getter sets nothing, which TakeText reports as none.
  Value* value = nullptr;
  if (held == Held::kCurrent) {
    preference.GetCurrentValue(value);
  } else {
    preference.GetDefaultValue(value);
  }
  return value;
}

}  // namespace

// The first cast that succeeds decides. A preference of another type gives kAny, which as a search
// argument means no filter instead.
PreferenceKind KindOf(CVPreference& preference) {
  if (dynamic_cast<CVEnumPreference*>(&preference) != nullptr) return PreferenceKind::kEnumeration;
  if (dynamic_cast<CVGroupPreference*>(&preference) != nullptr) return PreferenceKind::kGroup;
  if (dynamic_cast<CVBooleanPreference*>(&preference) != nullptr) return PreferenceKind::kBoolean;
  if (dynamic_cast<CVIntegerPreference*>(&preference) != nullptr) return PreferenceKind::kInteger;
  return PreferenceKind::kAny;
}

// A preference is tested before its members, so a group wins over a member with the same id, and a
// member of an earlier group wins over a later top-level entry. The null list that Members gives
// for a non-group ends the recursion.
CVPreference* FindPreference(CVPreferenceList* list, unsigned id, PreferenceKind kind) {
  if (list == nullptr) return nullptr;
  for (int n = 0; n < list->GetCount(); ++n) {
    CVPreference* preference = Nth(list, n);
    if (preference == nullptr) continue;
    if (preference->GetId() == id &&
        (kind == PreferenceKind::kAny || KindOf(*preference) == kind)) {
      return preference;
    }
    if (CVPreference* found = FindPreference(Members(preference), id, kind)) return found;
  }
  return nullptr;
}

CVPreference* Nth(CVPreferenceList* list, int n) {
  CVPreference* preference = nullptr;
  if (list != nullptr) list->GetNthPreference(n, &preference);
  return preference;
}

CVPreferenceList* Members(CVPreference* group) {
  CVPreferenceList* members = nullptr;
  // The cast of a null pointer is null, so a null `group` gives null members.
  if (auto* asGroup = dynamic_cast<CVGroupPreference*>(group))
    asGroup->GetConstituentPreferenceList(&members);
  return members;
}

// Member(list, 2, 0) is the first member of the third entry; a miss at either level gives null.
CVPreference* Member(CVPreferenceList* list, int n, int m) {
  return Nth(Members(Nth(list, n)), m);
}

// `preference` must not be null here or in SetInteger: it is used unchecked.
void SetBoolean(CVPreference* preference, bool on) {
  Value* value = nullptr;
  short content = on ? 1 : 0;
  ValueUtil::CreateValueBool16(content, value);
  OwnedValue owned(value);
  preference->SetCurrentValue(value);
}

void SetInteger(CVPreference* preference, int number) {
  Value* value = nullptr;
  ValueUtil::CreateValueInteger32(number, value);
  OwnedValue owned(value);
  preference->SetCurrentValue(value);
}

bool SetText(CVPreference* enumeration, const std::string& text) {
  auto* asEnumeration = dynamic_cast<CVEnumPreference*>(enumeration);
  if (asEnumeration == nullptr) return false;
  // The text is not compared with the enumeration's choices here, so true means only that the
  // setter was called.
  asEnumeration->SetCurrentValue(CCVString(text.c_str(), kCVWritingScriptDefault));
  return true;
}

std::optional<long long> CurrentNumber(CVPreference& preference) {
  return TakeNumber(ValueOf(preference, Held::kCurrent));
}

std::optional<std::string> CurrentText(CVPreference& preference) {
  return TakeText(ValueOf(preference, Held::kCurrent));
}

std::optional<long long> InitialNumber(CVPreference& preference) {
  return TakeNumber(ValueOf(preference, Held::kDefault));
}

std::optional<std::string> InitialText(CVPreference& preference) {
  return TakeText(ValueOf(preference, Held::kDefault));
}

}  // namespace cvhostside
