// Finding preferences in a list the reader filled and setting their values with the framework's
// setters, as a host does before it hands the list to Init: by id (depth first through the
// groups) or by position, Booleans, integers and enumeration texts, and the current and default
// values read back. Used by the tests, the benchmarks, the fuzzers and both cvhost programs.
#ifndef CORVANE_HOSTSIDE_PREFERENCE_ACCESS_H_
#define CORVANE_HOSTSIDE_PREFERENCE_ACCESS_H_

#include <optional>
#include <string>

class CVPreference;
class CVPreferenceList;

namespace cvhostside {

enum class PreferenceKind { kAny, kBoolean, kInteger, kEnumeration, kGroup };

PreferenceKind KindOf(CVPreference& preference);

// The first preference with `id` (and `kind`, unless kAny) in `list` or, depth first, in the
// member lists of its groups; null when there is none.
CVPreference* FindPreference(CVPreferenceList* list, unsigned id,
                             PreferenceKind kind = PreferenceKind::kAny);

// The preference at position `n` of `list`; null when there is none.
CVPreference* Nth(CVPreferenceList* list, int n);
// The members of a group; null for a preference that is no group.
CVPreferenceList* Members(CVPreference* group);
// Member `m` of the group at position `n`.
CVPreference* Member(CVPreferenceList* list, int n, int m);

// SetCurrentValue with a new Boolean (as 0 or 1) or integer value, whatever the preference's
// kind, so that a test can also hand a preference a value of the wrong kind.
void SetBoolean(CVPreference* preference, bool on);
void SetInteger(CVPreference* preference, int number);
// The enumeration's current value set to `text`; false for a preference that is no enumeration.
bool SetText(CVPreference* enumeration, const std::string& text);

// The current or default value of a Boolean or integer preference, or the text of an
// enumeration; none when the preference gives no such value.
std::optional<long long> CurrentNumber(CVPreference& preference);
std::optional<std::string> CurrentText(CVPreference& preference);
std::optional<long long> InitialNumber(CVPreference& preference);
std::optional<std::string> InitialText(CVPreference& preference);

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_PREFERENCE_ACCESS_H_
