/*
 * Turns the options that are set into calls on the host side's setters, each looking its
 * preference up by number and kind first. An option left unset leaves its preference as it was
 * offered. The calls run in sequence, so an exception at one leaves the earlier settings on the
 * list.
 */
#include "tools/cvhost/preference_settings.h"

#include <string>

#include "host/preferences.h"
#include "hostside/preference_access.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

using cvhostside::PreferenceKind;

// Throws rather than return null, so the setters below pass the result on unchecked.
CVPreference* Require(CVPreferenceList* list, unsigned id, PreferenceKind kind, const char* what) {
  CVPreference* preference = cvhostside::FindPreference(list, id, kind);
  if (preference == nullptr) {
    throw ToolError(kExitReaderFailure, std::string("the reader offers no ") + what +
                                            " preference " + std::to_string(id));
  }
  return preference;
}

void SetBoolean(CVPreferenceList* list, unsigned id, bool on) {
  cvhostside::SetBoolean(Require(list, id, PreferenceKind::kBoolean, "Boolean"), on);
}

void SetInteger(CVPreferenceList* list, unsigned id, int number) {
  cvhostside::SetInteger(Require(list, id, PreferenceKind::kInteger, "integer"), number);
}

void SetText(CVPreferenceList* list, unsigned id, const std::string& text) {
  cvhostside::SetText(Require(list, id, PreferenceKind::kEnumeration, "enumeration"), text);
}

}  // namespace

void ApplyPreferenceSettings(CVPreferenceList* list, const PreferenceSettings& settings) {
  if (settings.charset) SetText(list, 1000, *settings.charset);
  if (settings.platform) SetText(list, 2000, *settings.platform);
  if (settings.removeLineEndReturns) SetBoolean(list, 5100, true);
  if (settings.removeParagraphReturns) SetBoolean(list, 5200, true);
  // A negative option: it turns its preference off, where the two above turn theirs on.
  if (settings.noTypographersQuotes) SetBoolean(list, 5300, false);
  // One option drives two preferences: a value of 4 sets 6100 to true and 6200 to 4.
  if (settings.spacesToTab) {
    SetBoolean(list, 6100, true);
    SetInteger(list, 6200, *settings.spacesToTab);
  }
  if (settings.dictionary) SetInteger(list, 3000, *settings.dictionary);
}

}  // namespace cvhost
