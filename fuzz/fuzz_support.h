// Shared pieces of the fuzz targets that drive the loaded module: the module itself, import
// settings chosen by the input and set as a host sets them, the body of the input, the child
// stories an import must deliver, and the check that a delivered document is well formed.
// Used by the canread, import, faults and options fuzzers.
#ifndef CORVANE_FUZZ_FUZZ_SUPPORT_H_
#define CORVANE_FUZZ_FUZZ_SUPPORT_H_

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/slice_size.h"
#include "hostside/import_dump.h"
#include "text/normalize.h"

class CVPreferenceList;
class CVReader;

namespace cvfuzz {

inline constexpr std::size_t kSliceBytes = plaintext::kSliceBytes;

// Reports a fault of the module: prints `what` and aborts.
[[noreturn]] void Fail(const std::string& what);

// The reader of the module, loaded once per process as the framework loads it.
CVReader* Reader();

// What a host sets in the offered list before Init.
struct Settings {
  std::string characterSetText = "ANSI";  // text of enumeration 1000
  std::string platformText = "PC";        // text of enumeration 2000
  bool removeLineEndReturns = false;      // 5100
  bool removeParagraphReturns = false;    // 5200
  bool useTypographersQuotes = true;      // 5300
  bool spacesToTab = false;               // 6100
  std::int32_t spacesToTabCount = 3;      // 6200
  std::int32_t dictionaryLanguage = -1;   // integer 3000 at position 5
};

// Settings picked by the input: any catalogue name or a text outside it, any platform text,
// the Booleans, odd counts and dictionary options included.
Settings PickSettings(FuzzedDataProvider& provider);
// Sets every value of `settings` in a list that GetImportPrefs filled, as a host does.
void Apply(CVPreferenceList* list, const Settings& settings);

// The platforms of the platform enumeration, numbered as its values are.
enum class Platform { kPc = 0, kMacintosh = 1, kMacTel = 2 };

// Catalogue index of an enumeration text (0 when no name matches) and platform of a text.
int CharacterSetOf(const std::string& text);
Platform PlatformOf(const std::string& text);
// The clean-up the normaliser should do under these settings.
plaintext::NormalizeOptions CleanUpOf(const Settings& settings);

// The rest of the input; now and then repeated up to a length of up to two and a half times
// `scale` (a slice unless told), so that slicing is reached without large inputs.
std::string PickBody(FuzzedDataProvider& provider, std::size_t scale = kSliceBytes);

// How an import reads `input`: the encoding the mark and the character set choose, and the
// bytes after the mark.
// The encodings, numbered as the run attributes report them.
enum class Encoding { kUtf8 = 0, kUtf16 = 1, kCodePage = 2 };

struct Layout {
  Encoding encoding = Encoding::kCodePage;
  bool bigEndian = false;
  std::string body;
};
Layout LayoutOf(const std::string& input, int characterSet, Platform platform);

// Checks of a sound import of `input` under `settings` that need no cut positions: the stories
// joined are the whole body cleaned at once (the one exception, under the removal and
// spaces-to-tab options, a slice's worth of text with no safe place to cut, is left out); no
// story ends inside a character that the whole text holds; no story is longer than a slice
// (code-page text: a slice and its extension pieces). Fails otherwise.
void CheckSlicing(const cvhostside::ImportOutcome& outcome, const std::string& input,
                  const Settings& settings);

// Fails unless `dump` (made without texts) is a whole document, delivered without an error:
// publication, parent story, one child story per entry of `stories` with one run over its
// text (the same attributes for all), the chunks closed, the final null with error code 0.
// Run positions count units of `unitBytes` bytes.
void CheckDocument(const std::string& dump, const std::vector<std::string>& stories,
                   std::size_t unitBytes = 1);

// A whole import of `input` with Init given `list` (which stays the caller's), dumped without
// texts as the import dump writes it (hostside/import_dump.h), without GetPublication.
cvhostside::ImportOutcome ImportWithList(CVReader* reader, const std::string& input,
                                         CVPreferenceList* list);

}  // namespace cvfuzz

#endif  // CORVANE_FUZZ_FUZZ_SUPPORT_H_
