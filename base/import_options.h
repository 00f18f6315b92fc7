// ImportOptions: the options of one import, read from the host's confirmed preference list or
// set to their initial values. Owned by the reader from Init until Reset or the next Init and
// never changed in between. PublicationSettings: what the delivered publication reports. Used by
// every layer that an import's choices reach.
#ifndef CORVANE_BASE_IMPORT_OPTIONS_H_
#define CORVANE_BASE_IMPORT_OPTIONS_H_

#include <cstdint>

#include "base/module_memory.h"

namespace plaintext {

// Catalogue indices (options/catalogue.h) that the import steps treat on their own.
inline constexpr int kCharacterSetAnsi = 0;
inline constexpr int kCharacterSetUtf16 = 1;
inline constexpr int kCharacterSetUtf8 = 2;
inline constexpr int kCharacterSetShiftJis = 3;

// The platform option.
enum class Platform : std::int32_t { kPc = 0, kMacintosh = 1, kMactel = 2 };

// The dictionary-language option when none was chosen.
inline constexpr std::int32_t kNoDictionaryLanguage = -1;

// The shortest run of spaces that becomes a tab, as offered and as the clean-up takes it until
// an import sets one.
inline constexpr std::int32_t kDefaultSpacesToTabCount = 3;

struct ImportOptions : ModuleObject {
  // Catalogue index 0 to 45.
  std::int32_t characterSet = kCharacterSetAnsi;
  Platform platform = Platform::kPc;
  std::int32_t dictionaryLanguage = kNoDictionaryLanguage;
  // A single carriage return between text becomes a space.
  bool removeLineEndReturns = false;
  // A run of two or more carriage returns becomes one.
  bool removeParagraphReturns = false;
  // Runs of at least spacesToTabCount spaces become one tab.
  bool spacesToTab = false;
  // Read only while spacesToTab is true.
  std::int32_t spacesToTabCount = kDefaultSpacesToTabCount;
};

// The file platform the publication reports; kNone until Init has read the platform option.
enum class FilePlatform : std::int32_t { kNone = 0, kPc = 1, kMacintosh = 2, kMactel = 3 };

// The settings that the delivered publication reports.
class PublicationSettings : public ModuleObject {
 public:
  virtual ~PublicationSettings() = default;

  FilePlatform filePlatform = FilePlatform::kNone;
  bool useTypographersQuotes = true;
  bool secondFlag = true;
};

}  // namespace plaintext

#endif  // CORVANE_BASE_IMPORT_OPTIONS_H_
