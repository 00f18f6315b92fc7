// Reading the confirmed import options. Minimal until the option reading lands: the record
// with its initial values.
#include "reader/plain_text_reader.h"

namespace plaintext {

ImportOptions* PlainTextReader::ReadImportOptions(CVPreferenceList* /*list*/) {
  return new ImportOptions;
}

}  // namespace plaintext
