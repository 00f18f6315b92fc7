// The user's import options set on an offered list with the host side's setters
// (hostside/preference_access.h), as a host does before it hands the list to Init: each option of
// the option table that was given sets the preferences its row names, found at the positions
// Init reads them from. Used by import, in cvhost and in the Microsoft-ABI cvhost.exe.
#ifndef CORVANE_TOOLS_CVHOST_PREFERENCE_SETTINGS_H_
#define CORVANE_TOOLS_CVHOST_PREFERENCE_SETTINGS_H_

#include <optional>
#include <string>

#include "tools/cvhost/option_values.h"

class CVPreferenceList;

namespace cvhost {

// Sets every option of `settings` on `list`, the character set as `charset` says: the text that
// --charset gave or that cvhost chose for the file (none: the reader's default stays). Throws
// ToolError (kExitReaderFailure) naming the preference when the reader did not offer one that
// an option given needs; a character set that cvhost chose is set only where it is offered.
void ApplyPreferenceSettings(CVPreferenceList* list, const PreferenceSettings& settings,
                             const std::optional<std::string>& charset);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_PREFERENCE_SETTINGS_H_
