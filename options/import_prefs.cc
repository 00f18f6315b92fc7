// GetImportPrefs: the import options the reader offers for a stream. Seven entries in a fixed
// order (character set, platform, dictionary, the two clean-up groups, the dictionary integer,
// and a group that reports the stream's byte-order mark), read back by position in
// ReadImportOptions.
//
// Everything made here is held by the module until the host's list (or a group, or an
// enumeration) takes it over, so that a failure at any point leaks nothing: when memory runs
// out the list keeps the entries added so far and nothing more is added; an exception from the
// framework propagates the same way.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "host/preferences.h"
#include "host/stream.h"
#include "host/strings.h"
#include "options/preferences.h"
#include "reader/module_memory.h"
#include "reader/plain_text_reader.h"
#include "text/stream_reading.h"

namespace plaintext {
namespace {

constexpr unsigned kCharacterSetId = 1000;
constexpr unsigned kPlatformId = 2000;
constexpr unsigned kDictionaryId = 3000;  // both the enumeration and the integer
constexpr unsigned kReturnsGroupId = 5000;
constexpr unsigned kLineEndReturnsId = 5100;
constexpr unsigned kParagraphReturnsId = 5200;
constexpr unsigned kTypographersQuotesId = 5300;
constexpr unsigned kSpacesGroupId = 6000;
constexpr unsigned kSpacesToTabId = 6100;
constexpr unsigned kSpacesToTabCountId = 6200;
constexpr unsigned kMarkFoundId = 6300;
constexpr unsigned kEndiannessId = 6400;
constexpr unsigned kByteOrderGroupId = 6700;
constexpr unsigned kUnicodeEncodingId = 6800;

constexpr unsigned kCharacterSetValues[] = {1050, 1100, 1150};
constexpr unsigned kPlatformValues[] = {2050, 2100, 2150};
constexpr unsigned kDictionaryValues[] = {3050, 3100};
constexpr unsigned kEndiannessValues[] = {6400, 6500, 6600};
constexpr unsigned kUnicodeEncodingValues[] = {6900, 7000};

constexpr int kInitialSpacesToTabCount = 3;
constexpr int kNoDictionaryLanguage = -1;

struct ReleaseValueIds {
  void operator()(unsigned* ids) const noexcept { ModuleReleaseArray(ids); }
};
// A value-id array until an enumeration takes it over.
struct ValueIds {
  std::unique_ptr<unsigned[], ReleaseValueIds> ids;
  int count = 0;
};
// Preferences and lists until a list or group takes them over; deleting them returns their
// storage through the module (preferences) or to the memory service (lists).
using OwnedPreference = std::unique_ptr<CVPreference>;
using OwnedEnumeration = std::unique_ptr<TextEnumPreference>;
using OwnedList = std::unique_ptr<CVPreferenceList>;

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
  const CCVString text(name, kCVWritingScriptDefault);
  OwnedEnumeration enumeration(
      new TextEnumPreference(text, id, values.count, values.ids.get(), kCVLocaleDefault));
  if (enumeration != nullptr) static_cast<void>(values.ids.release());
  return enumeration;
}

// A group that takes `members` over once it exists; null when its storage cannot be had.
OwnedPreference MakeGroup(unsigned id, OwnedList& members) {
  std::unique_ptr<TextGroupPreference> group(new TextGroupPreference(id));
  if (group == nullptr) return nullptr;
  group->SetConstituentPreferenceList(members.release());
  return group;
}

// Adds `preference` to `list`, which takes it over (and deletes it itself when it cannot store
// it).
template <typename T>
void AddTo(CVPreferenceList* list, std::unique_ptr<T>& preference) {
  list->Add(preference.release());
}

enum class ByteOrderMark { kNone, kUtf16Little, kUtf16Big, kUtf8 };

// Reads the first three bytes of `stream` into textBuffer and classifies them; the stream is
// left at its start. A stream that cannot be positioned or read shows no mark.
ByteOrderMark SniffByteOrderMark(CVStream* stream) {
  if (stream == nullptr) return ByteOrderMark::kNone;
  const bool atStart = stream->Seek(0, kCVSeekFromStart) == 0;
  const unsigned count = atStart ? ReadFully(stream, textBuffer, 3) : 0;
  stream->Seek(0, kCVSeekFromStart);
  const std::uint8_t* bytes = textBuffer;
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return ByteOrderMark::kUtf16Little;
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return ByteOrderMark::kUtf16Big;
  if (count == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return ByteOrderMark::kUtf8;
  return ByteOrderMark::kNone;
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
  OwnedList members(NewPreferenceList());
  if (members == nullptr) return nullptr;
  const struct {
    short value;
    unsigned id;
  } booleans[] = {{0, kLineEndReturnsId}, {0, kParagraphReturnsId}, {1, kTypographersQuotesId}};
  for (const auto& boolean : booleans) {
    OwnedPreference member = MakePreference<TextBooleanPreference>(boolean.value, boolean.id);
    if (member == nullptr) return nullptr;
    AddTo(members.get(), member);
  }
  return MakeGroup(kReturnsGroupId, members);
}

// Group 6000, "Extra Spaces": replace runs of spaces, and the shortest run replaced.
OwnedPreference MakeSpacesGroup() {
  OwnedList members(NewPreferenceList());
  if (members == nullptr) return nullptr;
  OwnedPreference replace = MakePreference<TextBooleanPreference>(short{0}, kSpacesToTabId);
  if (replace == nullptr) return nullptr;
  AddTo(members.get(), replace);
  OwnedPreference count =
      MakePreference<TextIntegerPreference>(kInitialSpacesToTabCount, kSpacesToTabCountId);
  if (count == nullptr) return nullptr;
  AddTo(members.get(), count);
  return MakeGroup(kSpacesGroupId, members);
}

// Group 6700: whether a byte-order mark was found, and what it says.
OwnedPreference MakeByteOrderGroup(ByteOrderMark mark) {
  OwnedList members(NewPreferenceList());
  if (members == nullptr) return nullptr;
  const short found = mark != ByteOrderMark::kNone ? 1 : 0;
  OwnedPreference markFound = MakePreference<TextBooleanPreference>(found, kMarkFoundId);
  if (markFound == nullptr) return nullptr;
  AddTo(members.get(), markFound);

  CCVString text(kCVWritingScriptDefault);

  ValueIds endiannessIds = MakeValueIds(kEndiannessValues);
  if (endiannessIds.ids == nullptr) return nullptr;
  OwnedEnumeration endianness = MakeEnumeration("Text Endianness:", kEndiannessId, endiannessIds);
  if (endianness == nullptr) return nullptr;
  text.SetCString(EndiannessText(mark));
  endianness->SetCurrentValue(text);
  AddTo(members.get(), endianness);

  ValueIds encodingIds = MakeValueIds(kUnicodeEncodingValues);
  if (encodingIds.ids == nullptr) return nullptr;
  OwnedEnumeration encoding = MakeEnumeration("Unicode Encoding:", kUnicodeEncodingId, encodingIds);
  if (encoding == nullptr) return nullptr;
  text.SetCString(UnicodeEncodingText(mark));
  encoding->SetCurrentValue(text);
  AddTo(members.get(), encoding);

  return MakeGroup(kByteOrderGroupId, members);
}

}  // namespace

void PlainTextReader::GetImportPrefs(CVStream* stream, CVPreferenceList* list) {
  if (list == nullptr) return;
  // The sniff comes first so that the stream is back at its start however the rest ends.
  const ByteOrderMark mark = SniffByteOrderMark(stream);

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
      MakeEnumeration("Character Set:", kCharacterSetId, characterSetIds);
  if (characterSet == nullptr) return;
  AddTo(list, characterSet);

  OwnedEnumeration platform = MakeEnumeration("Platform:", kPlatformId, platformIds);
  if (platform == nullptr) return;
  AddTo(list, platform);

  OwnedEnumeration dictionary = MakeEnumeration("Set Dictionary to:", kDictionaryId, dictionaryIds);
  if (dictionary == nullptr) return;
  AddTo(list, dictionary);

  AddTo(list, returns);
  AddTo(list, spaces);

  OwnedPreference dictionaryLanguage =
      MakePreference<TextIntegerPreference>(kNoDictionaryLanguage, kDictionaryId);
  if (dictionaryLanguage == nullptr) return;
  AddTo(list, dictionaryLanguage);

  AddTo(list, byteOrder);
}

}  // namespace plaintext
