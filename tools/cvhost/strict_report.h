// What --strict says of an input it refuses: how many ill-formed pieces it holds, the byte
// offset and line where the first begins (as iconv names the position of the first sequence it
// cannot convert), and UTF-16's odd final byte, which the reader ignores. Used by import.
#ifndef CORVANE_TOOLS_CVHOST_STRICT_REPORT_H_
#define CORVANE_TOOLS_CVHOST_STRICT_REPORT_H_

#include <optional>
#include <string>

#include "hostside/text_facts/text_scan.h"
#include "options/catalogue_names.h"
#include "tools/cvhost/input_file.h"

namespace cvhost {

struct StrictFinding {
  cvhostside::ScanForm form = cvhostside::ScanForm::kUtf8;  // how the text was read
  unsigned markLength = 0;                                  // the mark before it
  unsigned long long replacements = 0;                      // ill-formed pieces
  std::optional<unsigned long long> first;                  // the offset of the first
  std::optional<unsigned long long> oddFinalByte;           // its offset
};

// "F holds 2 ill-formed pieces of text, which the text output writes as U+FFFD, the first at
// byte offset 17 (line 3) (--strict)"; the line is counted on the input as the reader reads it.
std::string StrictRefusal(const InputFile& input, const StrictFinding& finding);

// Multi-byte code-page text, whose replacements its decoder counts on the stored text: where
// the first piece it replaces begins in `input`, found by decoding the input after the mark as
// the reader keeps it (its dropped controls left out) with the decoder of `codePage` (as
// `conversion` says, when given). None when the decoder replaces nothing there or cannot be
// made.
std::optional<unsigned long long> FirstMultiByteReplacement(
    const InputFile& input, unsigned markLength, int codePage,
    const plaintext::TextConversion* conversion);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_STRICT_REPORT_H_
