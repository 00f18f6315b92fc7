// Finding preferences in an offered list and setting the user's import options on them with
// the framework's setters, as a host does before it hands the list to Init. Used by import and
// by the options views.
#ifndef CVHOST_PREFERENCE_SETTINGS_H_
#define CVHOST_PREFERENCE_SETTINGS_H_

#include <optional>
#include <string>

#include "tools/cvhost/command_line.h"

class CVPreference;
class CVPreferenceList;

namespace cvhost {

enum class PreferenceKind { kAny, kBoolean, kInteger, kEnumeration, kGroup };

PreferenceKind KindOf(CVPreference& preference);

// The first preference with `id` (and `kind`, unless kAny) in `list` or, depth first, in the
// member lists of its groups; null when there is none.
CVPreference* FindPreference(CVPreferenceList* list, unsigned id, PreferenceKind kind);

// The current value of a Boolean or integer preference, or the current text of an
// enumeration; none when the preference gives no value.
std::optional<long long> CurrentNumber(CVPreference& preference);
std::optional<std::string> CurrentText(CVPreference& preference);
std::optional<long long> InitialNumber(CVPreference& preference);
std::optional<std::string> InitialText(CVPreference& preference);

// Sets every option of `settings` on `list`. Throws ToolError (kExitReaderFailure) naming the
// preference when the reader did not offer one that an option needs.
void ApplyPreferenceSettings(CVPreferenceList* list, const PreferenceSettings& settings);

}  // namespace cvhost

#endif  // CVHOST_PREFERENCE_SETTINGS_H_
