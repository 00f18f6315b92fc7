/*
 * Walks the option table and writes each given option into the reader's preference list. A row
 * with no value is passed over, so its preferences keep what the reader offered. Otherwise each
 * target of the row is looked up by position, checked by id and kind, and then written with the
 * setter that fits it.
 */
#include "tools/cvhost/preference_settings.h"

#include <charconv>
#include <string>

#include "host/preferences.h"
#include "hostside/preference_access.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

using cvhostside::PreferenceKind;

const char* KindName(PreferenceKind kind) {
  switch (kind) {
    case PreferenceKind::kBoolean:
      return "Boolean";
    case PreferenceKind::kInteger:
      return "integer";
    case PreferenceKind::kEnumeration:
      return "enumeration";
    default:
      return "";
  }
}

// A negative member means the entry itself: entry 3 gives "[3]", and with member 2 it gives
// "[3.2]".
std::string Place(const PreferenceTarget& target) {
  return "[" + std::to_string(target.entry) +
         (target.member < 0 ? "" : "." + std::to_string(target.member)) + "]";
}

// The preference at the target's place, where Init reads it, when it has the target's id and
// kind; else null.
CVPreference* Find(CVPreferenceList* list, const PreferenceTarget& target) {
  CVPreference* found = target.member < 0 ? cvhostside::Nth(list, target.entry)
                                          : cvhostside::Member(list, target.entry, target.member);
  // Position alone is not enough: a different preference at the same place must count as missing,
  // not be overwritten. The null test has to come first because the others dereference.
  if (found == nullptr || found->GetId() != target.id ||
      cvhostside::KindOf(*found) != target.kind) {
    return nullptr;
  }
  return found;
}

void Set(CVPreference* preference, const PreferenceTarget& target, const std::string& value) {
  switch (target.value) {
    case PreferenceValue::kNone:
      return;
    case PreferenceValue::kTrue:
    case PreferenceValue::kFalse:
      // The option's text is not used here; the table row fixes the boolean.
      cvhostside::SetBoolean(preference, target.value == PreferenceValue::kTrue);
      return;
    case PreferenceValue::kGiven:
      if (target.kind == PreferenceKind::kInteger) {
        int number = 0;
        // Text that does not start with a number, or one beyond int, leaves 0.
        std::from_chars(value.data(), value.data() + value.size(), number);
        cvhostside::SetInteger(preference, number);
      } else {
        cvhostside::SetText(preference, value);
      }
      return;
  }
}

}  // namespace

// Targets are written as they are found, so a throw leaves earlier ones already changed in the
// list. A kNone target is skipped before the lookup and so cannot cause the error.
void ApplyPreferenceSettings(CVPreferenceList* list, const PreferenceSettings& settings,
                             const std::optional<std::string>& charset) {
  for (const OptionRow& row : kOptionTable) {
    if (!SetsPreference(row)) continue;
    const bool isCharset = row.id == OptionId::kCharset;
    const std::optional<std::string>& value = isCharset ? charset : settings.Value(row.id);
    if (!value) continue;
    for (const PreferenceTarget& target : row.sets) {
      if (target.value == PreferenceValue::kNone) continue;
      CVPreference* preference = Find(list, target);
      if (preference == nullptr) {
        // What cvhost chose on its own is left where the reader offers no place for it.
        if (isCharset && settings.ChoosesCharset()) break;
        throw ToolError(kExitReaderFailure, std::string("the reader offers no ") +
                                                KindName(target.kind) + " preference " +
                                                std::to_string(target.id) + " at " + Place(target) +
                                                " for " + row.flag);
      }
      Set(preference, target, *value);
    }
  }
}

}  // namespace cvhost
