// Test helpers for preference lists, used by the options tests: the host side's access by
// position and setters (hostside/preference_access.h) under the tests' namespace, and a one-line
// description of an entry that shows every property the host can see (id, kind, name, default and
// current value, enumeration values, group members).
#ifndef CORVANE_TESTS_OPTIONS_OPTION_LISTS_H_
#define CORVANE_TESTS_OPTIONS_OPTION_LISTS_H_

#include <string>
#include <vector>

#include "host/preferences.h"
#include "host/strings.h"
#include "host/value.h"
#include "hostside/preference_access.h"

namespace cvtest {

using cvhostside::Member;
using cvhostside::Members;
using cvhostside::Nth;
using cvhostside::SetBoolean;
using cvhostside::SetInteger;
using cvhostside::SetText;

// A Value as text: the string of a string value, else the number; "-" for null. Deletes it.
inline std::string ValueText(Value* value) {
  if (value == nullptr) return "-";
  std::string shown = "?";
  CCVString text(kCVWritingScriptDefault);
  int number = 0;
  if (value->GetType() == kCVValueString && value->GetContent(text)) {
    shown = '"';
    shown += text.GetCString();
    shown += '"';
  } else if (value->GetContent(number)) {
    shown = std::to_string(number);
  }
  delete value;
  return shown;
}

inline std::string CurrentText(CVPreference* preference) {
  Value* value = nullptr;
  preference->GetCurrentValue(value);
  return ValueText(value);
}

inline std::string KindName(ValueTypeEnum type) {
  switch (type) {
    case kCVValueBool16:
      return "bool";
    case kCVValueInteger32:
      return "int";
    case kCVValueString:
      return "enum";
    case kCVValueGroup:
      return "group";
    default:
      return "kind" + std::to_string(static_cast<int>(type));
  }
}

// For example  1000 enum "Character Set:" named default="ANSI" current="ANSI" unset
//              values[1050 "ANSI",1100 "Unicode",1150 "ShiftJis"] locale=0
// or           5000 group "Extra Carriage Returns" {5100 bool ...; ...}
inline std::string Describe(CVPreference* preference) {
  if (preference == nullptr) return "null";
  ValueTypeEnum type = kCVValueNone;
  preference->GetType(type);
  CCVString name(kCVWritingScriptDefault);
  preference->GetMenuName(name, kCVLocaleDefault);
  std::string out = std::to_string(preference->GetId()) + " " + KindName(type) + " \"" +
                    name.GetCString() + "\"" + (preference->HasName() ? " named" : "");
  if (type == kCVValueGroup) {
    out += " {";
    CVPreferenceList* members = Members(preference);
    for (int i = 0; members != nullptr && i < members->GetCount(); ++i)
      out += (i > 0 ? "; " : "") + Describe(Nth(members, i));
    return out + "}";
  }
  Value* initial = nullptr;
  preference->GetDefaultValue(initial);
  out += " default=" + ValueText(initial) + " current=" + CurrentText(preference);
  if (type == kCVValueString) {
    auto* enumeration = static_cast<CVEnumPreference*>(preference);
    out += enumeration->HasCurrentValue() ? " set" : " unset";
    out += " values[";
    for (int i = 0; i < enumeration->GetNumberOfEnumerations(); ++i) {
      CCVString text(kCVWritingScriptDefault);
      enumeration->GetNthEnumerationString(i, text, kCVLocaleDefault);
      if (i > 0) out += ',';
      out += std::to_string(enumeration->GetNthValueId(i)) + " \"" + text.GetCString() + "\"";
    }
    out += "] locale=" + std::to_string(static_cast<int>(enumeration->GetLocale()));
  }
  return out;
}

// Every entry of `list`, described.
inline std::vector<std::string> DescribeAll(CVPreferenceList* list) {
  std::vector<std::string> entries;
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
    entries.push_back(Describe(Nth(list, i)));
  return entries;
}

}  // namespace cvtest

#endif  // CORVANE_TESTS_OPTIONS_OPTION_LISTS_H_
