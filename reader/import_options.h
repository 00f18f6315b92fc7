// ImportOptions: the options of one import, read from the host's confirmed preference list or
// set to their initial values. Owned by the reader from Init until Reset or the next Init and
// never changed in between.
#ifndef PLAINTEXT_READER_IMPORT_OPTIONS_H_
#define PLAINTEXT_READER_IMPORT_OPTIONS_H_

#include <cstdint>

#include "reader/module_memory.h"

namespace plaintext {

struct ImportOptions : ModuleObject {
  // Catalogue index 0 to 45; 0 is "ANSI". 1 means UTF-16, 2 UTF-8, 3 Shift-JIS.
  std::int32_t characterSet = 0;
  // 0 PC, 1 Macintosh, 2 MACTEL.
  std::int32_t platform = 0;
  // Dictionary-language option; -1 when none was chosen.
  std::int32_t dictionaryLanguage = -1;
  // A single carriage return between text becomes a space.
  bool removeLineEndReturns = false;
  // A run of two or more carriage returns becomes one.
  bool removeParagraphReturns = false;
  // Runs of at least spacesToTabCount spaces become one tab.
  bool spacesToTab = false;
  // Read only while spacesToTab is true.
  std::int32_t spacesToTabCount = 0;
};

// The settings that the delivered publication reports.
class PublicationSettings : public ModuleObject {
 public:
  virtual ~PublicationSettings() = default;

  // 0 none, 1 PC, 2 Macintosh, 3 MACTEL.
  std::int32_t filePlatform = 0;
  bool useTypographersQuotes = true;
  bool secondFlag = true;
};

}  // namespace plaintext

#endif  // PLAINTEXT_READER_IMPORT_OPTIONS_H_
