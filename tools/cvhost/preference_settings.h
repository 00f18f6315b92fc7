// The user's import options set on an offered list with the host side's setters
// (hostside/preference_access.h), as a host does before it hands the list to Init. Used by
// import, in cvhost and in the Microsoft-ABI cvhost.exe.
#ifndef CORVANE_TOOLS_CVHOST_PREFERENCE_SETTINGS_H_
#define CORVANE_TOOLS_CVHOST_PREFERENCE_SETTINGS_H_

#include "tools/cvhost/command_line.h"

class CVPreferenceList;

namespace cvhost {

// Sets every option of `settings` on `list`. Throws ToolError (kExitReaderFailure) naming the
// preference when the reader did not offer one that an option needs.
void ApplyPreferenceSettings(CVPreferenceList* list, const PreferenceSettings& settings);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_PREFERENCE_SETTINGS_H_
