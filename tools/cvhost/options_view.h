// The offered preference list shown as a dialog would show it (names from the module's string
// table, choices, initial and current values, the cvhost flag that sets each, the byte-order
// findings), as text or as JSON.
// Used by `cvhost options` and by the summary's "options in force".
#ifndef CORVANE_TOOLS_CVHOST_OPTIONS_VIEW_H_
#define CORVANE_TOOLS_CVHOST_OPTIONS_VIEW_H_

#include <string>

class CVPreferenceList;

namespace cvhost {

void AppendOptionsText(CVPreferenceList* list, const std::string& file, std::string& out);
void AppendOptionsJson(CVPreferenceList* list, const std::string& file, std::string& out);

// One "name: value" line per option with a value, indented by `indent`; for the summary.
void AppendOptionValues(CVPreferenceList* list, const std::string& indent, std::string& out);
// The same as a JSON array of {"id", "name", "value"}; for the summary's JSON.
void AppendOptionValuesJson(CVPreferenceList* list, std::string& out);

// What group 6700 says about the stream's byte-order mark, as one sentence.
std::string DescribeByteOrderFindings(CVPreferenceList* list);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_OPTIONS_VIEW_H_
