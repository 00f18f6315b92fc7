/*
 * Walks a preference list and its groups and appends what it finds to the caller's string, as text
 * or JSON. Each walk takes its entries from Entries, asks KindOf what an entry is, and calls
 * itself on the members of a group. The two full views first run CollectPlaces over the whole
 * list, so that an entry can name others with its id that come later. That works only while all
 * these walks number entries alike. The byte-order findings are read separately, by id and kind,
 * through FindingsOf.
 */
#include "tools/cvhost/options_view.h"

#include <map>
#include <optional>
#include <vector>

#include "host/preferences.h"
#include "host/strings.h"
#include "hostside/json.h"
#include "hostside/preference_access.h"
#include "tools/cvhost/option_table.h"

namespace cvhost {
namespace {

using cvhostside::AppendJsonString;
using cvhostside::CurrentNumber;
using cvhostside::CurrentText;
using cvhostside::FindPreference;
using cvhostside::InitialNumber;
using cvhostside::InitialText;
using cvhostside::KindOf;
using cvhostside::Members;
using cvhostside::Nth;
using cvhostside::PreferenceKind;

// Ids of the entries FindingsOf reads. Each is looked up together with its kind, because an id
// alone may name more than one preference.
constexpr unsigned kMarkFound = 6300;
constexpr unsigned kTextEndianness = 6400;
constexpr unsigned kUnicodeEncoding = 6800;

// A null list gives no entries, so callers can pass on the result of Members without a test.
// Callers number what is returned here, so an entry that Nth does not give takes up no position.
std::vector<CVPreference*> Entries(CVPreferenceList* list) {
  std::vector<CVPreference*> entries;
  if (list == nullptr) return entries;
  for (int n = 0; n < list->GetCount(); ++n) {
    if (CVPreference* preference = Nth(list, n)) entries.push_back(preference);
  }
  return entries;
}

std::string MenuName(CVPreference& preference) {
  CCVString name(kCVWritingScriptDefault);
  preference.GetMenuName(name, kCVLocaleEnglishUS);
  // The returned string is a copy, made before `name` and its buffer go away.
  return name.GetCString();
}

struct Choice {
  unsigned id;
  std::string text;
};

std::vector<Choice> Choices(CVEnumPreference& enumeration) {
  std::vector<Choice> choices;
  for (int n = 0; n < enumeration.GetNumberOfEnumerations(); ++n) {
    CCVString text(kCVWritingScriptDefault);
    enumeration.GetNthEnumerationString(n, text, kCVLocaleEnglishUS);
    // Id and text are read with the same n, which keeps them paired; the text is copied because
    // the CCVString ends with each round.
    choices.push_back({enumeration.GetNthValueId(n), text.GetCString()});
  }
  return choices;
}

// There is no default case, so a compiler that checks switches can point out a kind added later;
// kAny and unlisted values end as "other".
const char* KindName(PreferenceKind kind) {
  switch (kind) {
    case PreferenceKind::kBoolean:
      return "boolean";
    case PreferenceKind::kInteger:
      return "integer";
    case PreferenceKind::kEnumeration:
      return "enumeration";
    case PreferenceKind::kGroup:
      return "group";
    case PreferenceKind::kAny:
      break;
  }
  return "other";
}

// Keeps an empty text, shown as "", apart from no text at all, shown as (none). Quotes inside the
// text are not escaped, so this is for the text output only; JSON goes through AppendJsonString.
std::string Quoted(const std::optional<std::string>& text) {
  return text ? "\"" + *text + "\"" : std::string("(none)");
}

// The value as the dialog shows it: on/off, a number, a quoted text, or "(none)".
std::string ShownValue(CVPreference& preference, PreferenceKind kind, bool initial) {
  if (kind == PreferenceKind::kEnumeration) {
    return Quoted(initial ? InitialText(preference) : CurrentText(preference));
  }
  // All kinds but the enumeration are read as a number; for a boolean, any number but 0 is "on".
  std::optional<long long> number = initial ? InitialNumber(preference) : CurrentNumber(preference);
  if (!number) return "(none)";
  if (kind == PreferenceKind::kBoolean) return *number != 0 ? "on" : "off";
  return std::to_string(*number);
}

std::string ShownName(CVPreference& preference) {
  // The result must not be empty: Label calls back() on it.
  std::string name = MenuName(preference);
  return name.empty() ? "(no name)" : name;
}

// "name: " for a name that does not end in a colon of its own.
std::string Label(CVPreference& preference) {
  std::string name = ShownName(preference);
  // "Width" becomes "Width: ", while "Width:" gets just the space and not a second colon.
  return name + (name.back() == ':' ? " " : ": ");
}

// The cvhost flag that sets `preference`, or null (from the option table). The enumeration 3000
// only shows the dictionary's name; --dictionary sets the integer of the same id.
const char* FlagFor(CVPreference& preference, PreferenceKind kind) {
  // The kind is passed along because the id does not settle the flag: of the two preferences 3000,
  // the flag belongs to the integer.
  return FlagForPreference(preference.GetId(), kind);
}

// Where each preference is, as "[n]" at the top level and "[n.m]" in a group, by id, for
// telling apart the preferences that share an id.
using PlacesById = std::map<unsigned, std::vector<std::string>>;

// Records a group's own place before those of its members: a group at 2 with two members adds "2",
// "2.0" and "2.1". The strings must equal the `place` built in AppendTextEntries and
// AppendJsonEntries, which compare them to leave out the entry itself.
void CollectPlaces(CVPreferenceList* list, const std::string& prefix, PlacesById& places) {
  int n = 0;
  for (CVPreference* preference : Entries(list)) {
    const std::string place = prefix + std::to_string(n++);
    places[preference->GetId()].push_back(place);
    if (KindOf(*preference) == PreferenceKind::kGroup) {
      CollectPlaces(Members(preference), place + ".", places);
    }
  }
}

// What the entries without a name in the string table hold.
const char* UnnamedMeaning(unsigned id) {
  switch (id) {
    case 6700:
      return "what the byte-order mark says";
    case kMarkFound:
      return "a byte-order mark was found";
    default:
      return nullptr;
  }
}

// "; also at [5]: two preferences share id 3000" for an id given more than once.
std::string SharedIdNote(const PlacesById& places, unsigned id, const std::string& place) {
  // For id 3000 at "1" and "4.2", the entry at "1" gets "; id 3000 also at [4.2]: 2 preferences
  // share it". The count includes the entry itself, the list of places does not.
  auto found = places.find(id);
  if (found == places.end() || found->second.size() < 2) return std::string();
  std::string others;
  for (const std::string& other : found->second) {
    if (other == place) continue;
    others += (others.empty() ? "[" : ", [") + other + "]";
  }
  return "; id " + std::to_string(id) + " also at " + others + ": " +
         std::to_string(found->second.size()) + " preferences share it";
}

// Appends one entry after another, with `places` already filled from the whole list. `prefix` is
// the path of the enclosing group with its dot, empty at the top, and goes into the tag; `indent`
// only moves the lines.
void AppendTextEntries(CVPreferenceList* list, const std::string& indent, const std::string& prefix,
                       const PlacesById& places, std::string& out) {
  int n = 0;
  for (CVPreference* preference : Entries(list)) {
    PreferenceKind kind = KindOf(*preference);
    const unsigned idNumber = preference->GetId();
    std::string id = std::to_string(idNumber);
    const std::string place = prefix + std::to_string(n++);
    const std::string tag = indent + "[" + place + "] ";
    const std::string note = SharedIdNote(places, idNumber, place);
    if (kind == PreferenceKind::kGroup) {
      CVPreferenceList* members = Members(preference);
      // Counted through Entries, as the recursion below does, so the number agrees with the member
      // lines that follow; a group without a member list has 0.
      const int count = members == nullptr ? 0 : static_cast<int>(Entries(members).size());
      std::string name = MenuName(*preference);
      out +=
          tag + "group " + id + ", " + (name.empty() ? std::string("no name") : "\"" + name + "\"");
      if (name.empty() && UnnamedMeaning(idNumber) != nullptr) {
        out += std::string(" (") + UnnamedMeaning(idNumber) + ")";
      }
      out += ", " + std::to_string(count) + (count == 1 ? " member" : " members") + note + ":\n";
      AppendTextEntries(members, indent + "    ", place + ".", places, out);
      continue;
    }
    std::string label = Label(*preference);
    // An empty name is asked for again here because Label has already put "(no name)" in its
    // place. An id that UnnamedMeaning does not know keeps that label.
    if (MenuName(*preference).empty() && UnnamedMeaning(idNumber) != nullptr) {
      label = std::string("(no name: ") + UnnamedMeaning(idNumber) + "): ";
    }
    out += tag + label + ShownValue(*preference, kind, false);
    // The parenthesis opened here is closed in both branches below, after the remarks that each
    // may add.
    out += std::string("  (") + KindName(kind) + " " + id;
    if (const char* flag = FlagFor(*preference, kind)) out += std::string("; cvhost ") + flag;
    out += note;
    if (auto* enumeration = dynamic_cast<CVEnumPreference*>(preference)) {
      // Without this remark a text shown for the enumeration would look like a value that had been
      // set.
      if (!enumeration->HasCurrentValue()) out += "; no value set, the first choice shows";
      out += ")\n" + indent + "      choices:";
      bool first = true;
      for (const Choice& choice : Choices(*enumeration)) {
        out += first ? " " : ", ";
        first = false;
        out += (choice.text.empty() ? std::string("(no text)") : "\"" + choice.text + "\"") + " [" +
               std::to_string(choice.id) + "]";
      }
      // `first` is still true only when the loop found no choices.
      if (first) out += " (none)";
      out += "\n";
    } else {
      std::string initial = ShownValue(*preference, kind, true);
      // The initial value is compared as shown, so a number against "(none)" counts as a
      // difference too, and equal values are not printed twice.
      if (initial != ShownValue(*preference, kind, false)) out += "; initially " + initial;
      out += ")\n";
    }
  }
}

// Writes the list as one JSON array, with groups nested under "members". "position" counts within
// the entry's own list and "place" is the path from the top: member 1 of the group at 2 has
// position 1 and place "2.1".
void AppendJsonEntries(CVPreferenceList* list, const std::string& prefix, const PlacesById& places,
                       std::string& out) {
  out += '[';
  bool first = true;
  int position = 0;
  for (CVPreference* preference : Entries(list)) {
    if (!first) out += ',';
    first = false;
    PreferenceKind kind = KindOf(*preference);
    // Uses `position` before it is raised in the next statement, so both fields speak of the same
    // entry.
    const std::string place = prefix + std::to_string(position);
    out += "{\"position\":" + std::to_string(position++) + ",\"place\":";
    AppendJsonString(out, place);
    out += ",\"sameIdAt\":[";
    bool firstPlace = true;
    // at() throws for an id that was not collected, so `places` must come from CollectPlaces over
    // the same list, unchanged since. An id used once leaves the array empty.
    for (const std::string& other : places.at(preference->GetId())) {
      if (other == place) continue;
      if (!firstPlace) out += ',';
      firstPlace = false;
      AppendJsonString(out, other);
    }
    out += ']';
    out += ",\"id\":" + std::to_string(preference->GetId());
    out += ",\"kind\":\"" + std::string(KindName(kind)) + "\",\"name\":";
    // The plain menu name, which may be empty; the placeholders of the text view stay out of the
    // JSON, and "nameGiven" reports HasName by itself.
    AppendJsonString(out, MenuName(*preference));
    out += ",\"nameGiven\":";
    out += preference->HasName() ? "true" : "false";
    out += ",\"flag\":";
    if (const char* flag = FlagFor(*preference, kind)) {
      AppendJsonString(out, flag);
    } else {
      out += "null";
    }
    if (kind == PreferenceKind::kGroup) {
      out += ",\"members\":";
      // The call writes its own brackets, so a group without members still yields a valid "[]".
      AppendJsonEntries(Members(preference), place + ".", places, out);
    } else if (auto* enumeration = dynamic_cast<CVEnumPreference*>(preference)) {
      // An absent text becomes null and an empty one "", so a reader of the JSON can tell them
      // apart.
      auto text = [&out](const std::optional<std::string>& value) {
        if (value) {
          AppendJsonString(out, *value);
        } else {
          out += "null";
        }
      };
      out += ",\"value\":";
      text(CurrentText(*preference));
      out += ",\"valueSet\":";
      out += enumeration->HasCurrentValue() ? "true" : "false";
      out += ",\"initial\":";
      text(InitialText(*preference));
      out += ",\"choices\":[";
      bool firstChoice = true;
      for (const Choice& choice : Choices(*enumeration)) {
        if (!firstChoice) out += ',';
        firstChoice = false;
        out += "{\"id\":" + std::to_string(choice.id) + ",\"text\":";
        AppendJsonString(out, choice.text);
        out += '}';
      }
      out += ']';
    } else {
      // Booleans become true or false and other kinds a bare number; `kind` is captured by value,
      // `out` by reference because the lambda appends to it.
      auto number = [&out, kind](const std::optional<long long>& value) {
        if (!value) {
          out += "null";
        } else if (kind == PreferenceKind::kBoolean) {
          out += *value != 0 ? "true" : "false";
        } else {
          out += std::to_string(*value);
        }
      };
      out += ",\"value\":";
      number(CurrentNumber(*preference));
      out += ",\"initial\":";
      number(InitialNumber(*preference));
    }
    out += '}';
  }
  out += ']';
}

// An empty field means that the entry was not found or gave no value, which is not the same as
// markFound being false: that is a reported absence of a mark.
struct ByteOrderFindings {
  std::optional<bool> markFound;
  std::optional<std::string> textEndianness;
  std::optional<std::string> unicodeEncoding;
};

ByteOrderFindings FindingsOf(CVPreferenceList* list) {
  ByteOrderFindings findings;
  if (CVPreference* mark = FindPreference(list, kMarkFound, PreferenceKind::kBoolean)) {
    // Stays empty when the entry exists but has no number, and DescribeByteOrderFindings then says
    // that nothing was reported.
    if (auto value = CurrentNumber(*mark)) findings.markFound = *value != 0;
  }
  if (CVPreference* endianness =
          FindPreference(list, kTextEndianness, PreferenceKind::kEnumeration)) {
    findings.textEndianness = CurrentText(*endianness);
  }
  if (CVPreference* encoding =
          FindPreference(list, kUnicodeEncoding, PreferenceKind::kEnumeration)) {
    findings.unicodeEncoding = CurrentText(*encoding);
  }
  return findings;
}

// The value of an option as JSON: true/false, a number, a string, or null.
void AppendValueJson(CVPreference& preference, PreferenceKind kind, std::string& out) {
  if (kind == PreferenceKind::kEnumeration) {
    std::optional<std::string> text = CurrentText(preference);
    if (text) {
      AppendJsonString(out, *text);
    } else {
      out += "null";
    }
    return;
  }
  std::optional<long long> number = CurrentNumber(preference);
  if (!number) {
    out += "null";
  } else if (kind == PreferenceKind::kBoolean) {
    out += *number != 0 ? "true" : "false";
  } else {
    out += std::to_string(*number);
  }
}

// Flattens groups: members go into the same array as their neighbours, and the group itself gets
// no element. `first` is shared by reference across the recursion, since otherwise the first
// member of a group that follows another entry would lack its comma.
void AppendValuesJson(CVPreferenceList* list, bool& first, std::string& out) {
  for (CVPreference* preference : Entries(list)) {
    PreferenceKind kind = KindOf(*preference);
    if (kind == PreferenceKind::kGroup) {
      AppendValuesJson(Members(preference), first, out);
      continue;
    }
    if (!first) out += ',';
    first = false;
    out += "{\"id\":" + std::to_string(preference->GetId()) + ",\"name\":";
    AppendJsonString(out, MenuName(*preference));
    out += ",\"value\":";
    AppendValueJson(*preference, kind, out);
    out += '}';
  }
}

}  // namespace

void AppendOptionValuesJson(CVPreferenceList* list, std::string& out) {
  bool first = true;
  // The brackets are written here and not in AppendValuesJson, whose recursive calls would
  // otherwise nest arrays.
  out += '[';
  AppendValuesJson(list, first, out);
  out += ']';
}

std::string DescribeByteOrderFindings(CVPreferenceList* list) {
  ByteOrderFindings findings = FindingsOf(list);
  // Tests whether there is a finding at all; the `!*` below then reads the finding itself.
  if (!findings.markFound) return "the reader reports no byte-order findings";
  std::string text;
  if (!*findings.markFound) {
    text = "no byte-order mark";
  } else if (findings.unicodeEncoding == "Unicode UTF8") {
    text = "a UTF-8 byte-order mark";
  } else if (findings.unicodeEncoding == "Unicode UTF16" &&
             findings.textEndianness == "Little Endian") {
    text = "a UTF-16 little-endian byte-order mark";
  } else if (findings.unicodeEncoding == "Unicode UTF16" &&
             findings.textEndianness == "Big Endian") {
    text = "a UTF-16 big-endian byte-order mark";
  } else {
    text = "a byte-order mark";
  }
  // Both settings are added even when there is no mark, so the sentence still shows what they
  // hold.
  text += " (Text Endianness: " + Quoted(findings.textEndianness) +
          ", Unicode Encoding: " + Quoted(findings.unicodeEncoding) + ")";
  return text;
}

void AppendOptionsText(CVPreferenceList* list, const std::string& file, std::string& out) {
  out += "Import options for '" + file +
         "' at their positions in the list, as Init reads\n"
         "them ([n]; [n.m] is member m of the group at n):\n";
  PlacesById places;
  // Must finish before AppendTextEntries starts, for its notes also point forward to entries not
  // yet printed.
  CollectPlaces(list, "", places);
  AppendTextEntries(list, "  ", "", places, out);
  auto dictionary = places.find(3000);
  // The sentence speaks of exactly two preferences, so it is left out for any other count.
  if (dictionary != places.end() && dictionary->second.size() == 2) {
    out +=
        "Id 3000 is two preferences: the enumeration shows the dictionary's name, the "
        "integer holds its number (--dictionary sets the integer).\n";
  }
  out += "Byte-order findings: " + DescribeByteOrderFindings(list) + "\n";
}

void AppendOptionsJson(CVPreferenceList* list, const std::string& file, std::string& out) {
  ByteOrderFindings findings = FindingsOf(list);
  out += "{\"file\":";
  AppendJsonString(out, file);
  out += ",\"preferences\":";
  PlacesById places;
  CollectPlaces(list, "", places);
  AppendJsonEntries(list, "", places, out);
  out += ",\"byteOrder\":{\"markFound\":";
  // Three outcomes: null without a finding, else true or false. The optional is tested first
  // because reading an empty one is undefined.
  out += !findings.markFound ? "null" : *findings.markFound ? "true" : "false";
  out += ",\"textEndianness\":";
  if (findings.textEndianness) {
    AppendJsonString(out, *findings.textEndianness);
  } else {
    out += "null";
  }
  out += ",\"unicodeEncoding\":";
  if (findings.unicodeEncoding) {
    AppendJsonString(out, *findings.unicodeEncoding);
  } else {
    out += "null";
  }
  out += ",\"description\":";
  AppendJsonString(out, DescribeByteOrderFindings(list));
  // Closes "byteOrder" and then the whole object; the line break ends the record.
  out += "}}\n";
}

// Prints the members of a group with the same indent and without a line for the group, so the
// summary is one flat list. An option without a value shows "(none)".
void AppendOptionValues(CVPreferenceList* list, const std::string& indent, std::string& out) {
  for (CVPreference* preference : Entries(list)) {
    PreferenceKind kind = KindOf(*preference);
    if (kind == PreferenceKind::kGroup) {
      AppendOptionValues(Members(preference), indent, out);
      continue;
    }
    std::string name = ShownName(*preference);
    // The id goes between name and colon, so a colon of the name's own is dropped: "Width:" with
    // id 12 gives "Width [12]: ". A name that is only ":" is kept, as it would otherwise become
    // empty.
    if (name.size() > 1 && name.back() == ':') name.pop_back();
    out += indent + name + " [" + std::to_string(preference->GetId()) +
           "]: " + ShownValue(*preference, kind, false) + "\n";
  }
}

}  // namespace cvhost
