#include "tools/cvhost/preference_settings.h"

#include "host/preferences.h"
#include "host/strings.h"
#include "host/value.h"
#include "tools/cvhost/element_view.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

std::optional<std::string> TakeText(Value* raw) {
  OwnedValue value(raw);
  if (!value) return std::nullopt;
  CCVString text(kCVWritingScriptDefault);
  if (!value->GetContent(text)) return std::nullopt;
  return std::string(text.GetCString());
}

CVPreference& Require(CVPreferenceList* list, unsigned id, PreferenceKind kind, const char* what) {
  CVPreference* preference = FindPreference(list, id, kind);
  if (preference == nullptr) {
    throw ToolError(kExitReaderFailure, std::string("the reader offers no ") + what +
                                            " preference " + std::to_string(id));
  }
  return *preference;
}

void SetBoolean(CVPreferenceList* list, unsigned id, bool on) {
  CVPreference& preference = Require(list, id, PreferenceKind::kBoolean, "Boolean");
  Value* value = nullptr;
  short content = on ? 1 : 0;
  ValueUtil::CreateValueBool16(content, value);
  OwnedValue owned(value);
  preference.SetCurrentValue(value);
}

void SetInteger(CVPreferenceList* list, unsigned id, int number) {
  CVPreference& preference = Require(list, id, PreferenceKind::kInteger, "integer");
  Value* value = nullptr;
  ValueUtil::CreateValueInteger32(number, value);
  OwnedValue owned(value);
  preference.SetCurrentValue(value);
}

void SetText(CVPreferenceList* list, unsigned id, const std::string& text) {
  auto& preference = static_cast<CVEnumPreference&>(
      Require(list, id, PreferenceKind::kEnumeration, "enumeration"));
  preference.SetCurrentValue(CCVString(text.c_str(), kCVWritingScriptDefault));
}

}  // namespace

PreferenceKind KindOf(CVPreference& preference) {
  if (dynamic_cast<CVEnumPreference*>(&preference) != nullptr) return PreferenceKind::kEnumeration;
  if (dynamic_cast<CVGroupPreference*>(&preference) != nullptr) return PreferenceKind::kGroup;
  if (dynamic_cast<CVBooleanPreference*>(&preference) != nullptr) return PreferenceKind::kBoolean;
  if (dynamic_cast<CVIntegerPreference*>(&preference) != nullptr) return PreferenceKind::kInteger;
  return PreferenceKind::kAny;
}

CVPreference* FindPreference(CVPreferenceList* list, unsigned id, PreferenceKind kind) {
  if (list == nullptr) return nullptr;
  for (int n = 0; n < list->GetCount(); ++n) {
    CVPreference* preference = nullptr;
    list->GetNthPreference(n, &preference);
    if (preference == nullptr) continue;
    if (preference->GetId() == id &&
        (kind == PreferenceKind::kAny || KindOf(*preference) == kind)) {
      return preference;
    }
    if (auto* group = dynamic_cast<CVGroupPreference*>(preference)) {
      CVPreferenceList* members = nullptr;
      group->GetConstituentPreferenceList(&members);
      if (CVPreference* found = FindPreference(members, id, kind)) return found;
    }
  }
  return nullptr;
}

std::optional<long long> CurrentNumber(CVPreference& preference) {
  Value* value = nullptr;
  preference.GetCurrentValue(value);
  return TakeNumber(value);
}

std::optional<std::string> CurrentText(CVPreference& preference) {
  Value* value = nullptr;
  preference.GetCurrentValue(value);
  return TakeText(value);
}

std::optional<long long> InitialNumber(CVPreference& preference) {
  Value* value = nullptr;
  preference.GetDefaultValue(value);
  return TakeNumber(value);
}

std::optional<std::string> InitialText(CVPreference& preference) {
  Value* value = nullptr;
  preference.GetDefaultValue(value);
  return TakeText(value);
}

void ApplyPreferenceSettings(CVPreferenceList* list, const PreferenceSettings& settings) {
  if (settings.charset) SetText(list, 1000, *settings.charset);
  if (settings.platform) SetText(list, 2000, *settings.platform);
  if (settings.removeLineEndReturns) SetBoolean(list, 5100, true);
  if (settings.removeParagraphReturns) SetBoolean(list, 5200, true);
  if (settings.noTypographersQuotes) SetBoolean(list, 5300, false);
  if (settings.spacesToTab) {
    SetBoolean(list, 6100, true);
    SetInteger(list, 6200, *settings.spacesToTab);
  }
  if (settings.dictionary) SetInteger(list, 3000, *settings.dictionary);
}

}  // namespace cvhost
