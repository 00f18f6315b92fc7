// The offering of the import options for a stream: seven entries in the order of the table in
// options/offered_list.h (character set, platform, dictionary, the two clean-up groups, the
// dictionary integer, and a group that reports the stream's byte-order mark). Everything made
// here is held until the list takes it over, so that a failure at any point leaks nothing. A
// group gets its member list as soon as both exist and the members are added to it there: the
// module never has to destroy a framework list itself, whose destructor the framework need not
// export.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "base/framework.h"
#include "base/import_options.h"
#include "base/module_memory.h"
#include "options/offered_list.h"
#include "options/preferences.h"
#include "text/byte_order_mark.h"
#include "text/stream_reading.h"

namespace plaintext {
namespace {

// Whether `members`, offered in this order, take the positions 0, 1, ... of their group or list.
template <std::size_t N>
constexpr bool InOrder(const OfferedPreference (&members)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (members[i].position != static_cast<int>(i)) return false;
  }
  return true;
}

struct ReleaseValueIds {
  void operator()(unsigned* ids) const noexcept { ModuleReleaseArray(ids); }
};
// A value-id array until an enumeration takes it over.
struct ValueIds {
  std::unique_ptr<unsigned[], ReleaseValueIds> ids;
  int count = 0;
};
// Preferences until a list or group takes them over; deleting them returns their storage
// through the module, and deleting a group deletes its member list with it (the framework's).
using OwnedPreference = std::unique_ptr<CVPreference>;
using OwnedEnumeration = std::unique_ptr<TextEnumPreference>;
// A group and the member list it holds.
struct Group {
  OwnedPreference group;
  CVPreferenceList* members = nullptr;
};

// A value-id array from the module's array allocation; its ids are null when none can be had.
template <std::size_t N>
ValueIds MakeValueIds(const unsigned (&ids)[N]) {
  ValueIds array;
  array.ids.reset(static_cast<unsigned*>(ModuleAllocateArray(sizeof ids)));
  if (array.ids != nullptr) std::copy(ids, ids + N, array.ids.get());
  array.count = static_cast<int>(N);
  return array;
}

// A module preference; null when its storage cannot be had.
template <typename T, typename... Args>
OwnedPreference MakePreference(Args&&... args) {
  return OwnedPreference(new T(std::forward<Args>(args)...));
}

// An enumeration with script-32 `name` and locale 0 that takes `values` over once it exists;
// null when its storage cannot be had (`values` then stays the caller's).
OwnedEnumeration MakeEnumeration(const char* name, unsigned id, ValueIds& values) {
  const CCVString text(name, kStringScript);
  OwnedEnumeration enumeration(
      new TextEnumPreference(text, id, values.count, values.ids.get(), kEnumerationLocale));
  if (enumeration != nullptr) static_cast<void>(values.ids.release());
  return enumeration;
}

// A group that holds a new, empty member list; both null when either cannot be had. The list
// is the group's from the start, so that deleting the group releases it whatever happens next.
Group MakeGroup(unsigned id) {
  std::unique_ptr<TextGroupPreference> group(new TextGroupPreference(id));
  if (group == nullptr) return {};
  CVPreferenceList* members = NewFrameworkObject<CVPreferenceList>();
  if (members == nullptr) return {};
  group->SetConstituentPreferenceList(members);
  return {std::move(group), members};
}

// Adds `preference` to `list`, which takes it over (and deletes it itself when it cannot store
// it).
template <typename T>
void AddTo(CVPreferenceList* list, std::unique_ptr<T>& preference) {
  list->Add(preference.release());
}

// Reads the first bytes of `stream` into `buffer` and classifies them; the stream is left at its
// start. A stream that cannot be positioned or read shows no mark.
ByteOrderMark SniffByteOrderMark(CVStream* stream, TextBuffer& buffer) {
  if (stream == nullptr) return ByteOrderMark::kNone;
  const bool atStart = stream->Seek(0, kSeekFromStart) == 0;
  const unsigned count = atStart ? ReadFully(stream, buffer, kLongestByteOrderMark) : 0;
  stream->Seek(0, kSeekFromStart);
  return DetectByteOrderMark(buffer, count);
}

const char* EndiannessText(ByteOrderMark mark) {
  switch (mark) {
    case ByteOrderMark::kUtf8:
      return "Endian Independent";
    case ByteOrderMark::kUtf16Little:
      return "Little Endian";
    case ByteOrderMark::kUtf16Big:
    case ByteOrderMark::kNone:
      break;
  }
  return "Big Endian";
}

const char* UnicodeEncodingText(ByteOrderMark mark) {
  switch (mark) {
    case ByteOrderMark::kUtf8:
      return "Unicode UTF8";
    case ByteOrderMark::kUtf16Little:
    case ByteOrderMark::kUtf16Big:
      return "Unicode UTF16";
    case ByteOrderMark::kNone:
      break;
  }
  return "";
}

// Group 5000, "Extra Carriage Returns": the two return options and the typographer's quotes.
OwnedPreference MakeReturnsGroup() {
  Group returns = MakeGroup(kReturnsGroupEntry.id);
  if (returns.group == nullptr) return nullptr;
  static_assert(
      InOrder({kLineEndReturnsMember, kParagraphReturnsMember, kTypographersQuotesMember}));
  const struct {
    short value;
    unsigned id;
  } booleans[] = {{0, kLineEndReturnsMember.id},
                  {0, kParagraphReturnsMember.id},
                  {1, kTypographersQuotesMember.id}};
  for (const auto& boolean : booleans) {
    OwnedPreference member = MakePreference<TextBooleanPreference>(boolean.value, boolean.id);
    if (member == nullptr) return nullptr;
    AddTo(returns.members, member);
  }
  return std::move(returns.group);
}

// Group 6000, "Extra Spaces": replace runs of spaces, and the shortest run replaced.
OwnedPreference MakeSpacesGroup() {
  Group spaces = MakeGroup(kSpacesGroupEntry.id);
  if (spaces.group == nullptr) return nullptr;
  static_assert(InOrder({kSpacesToTabMember, kSpacesToTabCountMember}));
  OwnedPreference replace = MakePreference<TextBooleanPreference>(short{0}, kSpacesToTabMember.id);
  if (replace == nullptr) return nullptr;
  AddTo(spaces.members, replace);
  OwnedPreference count =
      MakePreference<TextIntegerPreference>(kDefaultSpacesToTabCount, kSpacesToTabCountMember.id);
  if (count == nullptr) return nullptr;
  AddTo(spaces.members, count);
  return std::move(spaces.group);
}

// Group 6700: whether a byte-order mark was found, and what it says.
OwnedPreference MakeByteOrderGroup(ByteOrderMark mark) {
  Group byteOrder = MakeGroup(kByteOrderGroupEntry.id);
  if (byteOrder.group == nullptr) return nullptr;
  static_assert(InOrder({kMarkFoundMember, kEndiannessMember, kUnicodeEncodingMember}));
  const short found = mark != ByteOrderMark::kNone ? 1 : 0;
  OwnedPreference markFound = MakePreference<TextBooleanPreference>(found, kMarkFoundMember.id);
  if (markFound == nullptr) return nullptr;
  AddTo(byteOrder.members, markFound);

  CCVString text(kStringScript);

  ValueIds endiannessIds = MakeValueIds(kEndiannessValues);
  if (endiannessIds.ids == nullptr) return nullptr;
  OwnedEnumeration endianness =
      MakeEnumeration("Text Endianness:", kEndiannessMember.id, endiannessIds);
  if (endianness == nullptr) return nullptr;
  text.SetCString(EndiannessText(mark));
  endianness->SetCurrentValue(text);
  AddTo(byteOrder.members, endianness);

  ValueIds encodingIds = MakeValueIds(kUnicodeEncodingValues);
  if (encodingIds.ids == nullptr) return nullptr;
  OwnedEnumeration encoding =
      MakeEnumeration("Unicode Encoding:", kUnicodeEncodingMember.id, encodingIds);
  if (encoding == nullptr) return nullptr;
  text.SetCString(UnicodeEncodingText(mark));
  encoding->SetCurrentValue(text);
  AddTo(byteOrder.members, encoding);

  return std::move(byteOrder.group);
}

}  // namespace

void OfferImportOptions(CVStream* stream, CVPreferenceList* list, TextBuffer& buffer) {
  if (list == nullptr) return;
  // The entries are added below in the table's order.
  static_assert(InOrder({kCharacterSetEntry, kPlatformEntry, kDictionaryEntry, kReturnsGroupEntry,
                         kSpacesGroupEntry, kDictionaryLanguageEntry, kByteOrderGroupEntry}));
  static_assert(kByteOrderGroupEntry.position + 1 == kOfferedEntryCount);
  // The sniff comes first so that the stream is back at its start however the rest ends.
  const ByteOrderMark mark = SniffByteOrderMark(stream, buffer);

  ValueIds characterSetIds = MakeValueIds(kCharacterSetValues);
  if (characterSetIds.ids == nullptr) return;
  ValueIds platformIds = MakeValueIds(kPlatformValues);
  if (platformIds.ids == nullptr) return;
  ValueIds dictionaryIds = MakeValueIds(kDictionaryValues);
  if (dictionaryIds.ids == nullptr) return;

  OwnedPreference returns = MakeReturnsGroup();
  if (returns == nullptr) return;
  OwnedPreference spaces = MakeSpacesGroup();
  if (spaces == nullptr) return;
  OwnedPreference byteOrder = MakeByteOrderGroup(mark);
  if (byteOrder == nullptr) return;

  OwnedEnumeration characterSet =
      MakeEnumeration("Character Set:", kCharacterSetEntry.id, characterSetIds);
  if (characterSet == nullptr) return;
  AddTo(list, characterSet);

  OwnedEnumeration platform = MakeEnumeration("Platform:", kPlatformEntry.id, platformIds);
  if (platform == nullptr) return;
  AddTo(list, platform);

  OwnedEnumeration dictionary =
      MakeEnumeration("Set Dictionary to:", kDictionaryEntry.id, dictionaryIds);
  if (dictionary == nullptr) return;
  AddTo(list, dictionary);

  AddTo(list, returns);
  AddTo(list, spaces);

  OwnedPreference dictionaryLanguage =
      MakePreference<TextIntegerPreference>(kNoDictionaryLanguage, kDictionaryLanguageEntry.id);
  if (dictionaryLanguage == nullptr) return;
  AddTo(list, dictionaryLanguage);

  AddTo(list, byteOrder);
}

}  // namespace plaintext
