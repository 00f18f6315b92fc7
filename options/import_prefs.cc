// The offered import options. Minimal until the preference list lands: nothing offered.
#include "reader/plain_text_reader.h"

namespace plaintext {

void PlainTextReader::GetImportPrefs(CVStream* /*stream*/, CVPreferenceList* /*list*/) {}

}  // namespace plaintext
