// The offered list of import options: the one table of its entries and their group members
// (each with its preference id and its position), the offering for a stream (GetImportPrefs)
// and the reading of the confirmed list (ReadImportOptions), which finds entries and members
// by the positions the offering gave them. Used by the reader.
#ifndef CORVANE_OPTIONS_OFFERED_LIST_H_
#define CORVANE_OPTIONS_OFFERED_LIST_H_

#include "base/import_options.h"
#include "base/text_buffer.h"

class CVPreferenceList;
class CVStream;

namespace plaintext {

// A preference of the offered list: its id and its position in the list or in its group.
struct OfferedPreference {
  unsigned id;
  int position;
};

// The seven entries, in their order.
inline constexpr OfferedPreference kCharacterSetEntry{1000, 0};
inline constexpr OfferedPreference kPlatformEntry{2000, 1};
inline constexpr OfferedPreference kDictionaryEntry{3000, 2};  // not read back
inline constexpr OfferedPreference kReturnsGroupEntry{5000, 3};
inline constexpr OfferedPreference kSpacesGroupEntry{6000, 4};
// The same id as the dictionary enumeration.
inline constexpr OfferedPreference kDictionaryLanguageEntry{3000, 5};
inline constexpr OfferedPreference kByteOrderGroupEntry{6700, 6};  // for the user's eyes only
inline constexpr int kOfferedEntryCount = 7;

// Group 5000, "Extra Carriage Returns".
inline constexpr OfferedPreference kLineEndReturnsMember{5100, 0};
inline constexpr OfferedPreference kParagraphReturnsMember{5200, 1};
inline constexpr OfferedPreference kTypographersQuotesMember{5300, 2};
// Group 6000, "Extra Spaces".
inline constexpr OfferedPreference kSpacesToTabMember{6100, 0};
inline constexpr OfferedPreference kSpacesToTabCountMember{6200, 1};
// Group 6700: the byte-order findings.
inline constexpr OfferedPreference kMarkFoundMember{6300, 0};
inline constexpr OfferedPreference kEndiannessMember{6400, 1};
inline constexpr OfferedPreference kUnicodeEncodingMember{6800, 2};

// The value ids of the enumerations.
inline constexpr unsigned kCharacterSetValues[] = {1050, 1100, 1150};
inline constexpr unsigned kPlatformValues[] = {2050, 2100, 2150};
inline constexpr unsigned kDictionaryValues[] = {3050, 3100};
inline constexpr unsigned kEndiannessValues[] = {6400, 6500, 6600};
inline constexpr unsigned kUnicodeEncodingValues[] = {6900, 7000};

// Adds the offered entries for `stream` to `list`, reading its byte-order mark into `buffer`
// and leaving the stream at its start. Everything made is held by the module until the list (or
// a group, or an enumeration) takes it over: when memory runs out the list keeps the entries
// added so far and nothing more is added; an exception from the framework propagates the same
// way.
void OfferImportOptions(CVStream* stream, CVPreferenceList* list, TextBuffer& buffer);

// A new record of the options confirmed in `list` (initial values for a null list); makes
// `settings` when the list gives the typographer's-quotes choice and there are none yet. Null
// when the record, or the settings the choice needs, cannot be allocated. An exception from the
// framework stops the reading and keeps what was read so far.
ImportOptions* ReadImportOptions(CVPreferenceList* list, PublicationSettings*& settings);

}  // namespace plaintext

#endif  // CORVANE_OPTIONS_OFFERED_LIST_H_
