// SliceRules: how one import's input is sliced and cleaned, built once per import from the
// encoding selection and the options: the encoding and byte order, how code-page bytes form
// characters, and the clean-up (its control mask is the control filter's, which the slice cut
// applies too). Built by the reader at Init; read by the slice reader, the slice cut and the
// cleaning steps (text/slice_reader.h), and by the tests, fuzzers and benchmarks of the cut.
#ifndef CORVANE_TEXT_SLICE_RULES_H_
#define CORVANE_TEXT_SLICE_RULES_H_

#include <cstdint>

#include "base/control_masks.h"
#include "base/encoding.h"
#include "base/import_options.h"
#include "text/code_page_characters.h"
#include "text/normalize.h"

namespace plaintext {

struct SliceRules {
  Encoding encoding = Encoding::kCodePage;
  bool swapBytes = false;  // big-endian UTF-16
  // How code-page text is made of bytes: a story that grows to its bound ends after a whole
  // character.
  CodePageForm codePageForm = CodePageForm::kSingleByte;
  // The clean-up of every piece: the control mask, the removal and spaces-to-tab options, the
  // Shift-JIS full-width space (which the cut never splits either), and, for UTF-16, the byte
  // order, as MakeSliceRules derives it from swapBytes.
  NormalizeOptions cleanUp;

  std::uint32_t TextControlMask() const { return cleanUp.textControlMask; }
  bool ShiftJisSpaces() const { return cleanUp.shiftJisSpaces; }
};

// The rules of an import read as `encoding` (big-endian UTF-16 when `swapBytes`), with the
// reader's text control mask, the code-page form of its character set and its options.
inline SliceRules MakeSliceRules(Encoding encoding, bool swapBytes, std::uint32_t textControlMask,
                                 CodePageForm codePageForm, const ImportOptions& options) {
  SliceRules rules;
  rules.encoding = encoding;
  rules.swapBytes = encoding == Encoding::kUtf16 && swapBytes;
  rules.codePageForm = codePageForm;
  rules.cleanUp.textControlMask = textControlMask;
  rules.cleanUp.removeLineEndReturns = options.removeLineEndReturns;
  rules.cleanUp.removeParagraphReturns = options.removeParagraphReturns;
  rules.cleanUp.spacesToTab = options.spacesToTab;
  rules.cleanUp.spacesToTabCount = options.spacesToTabCount;
  rules.cleanUp.shiftJisSpaces = options.characterSet == kCharacterSetShiftJis;
  rules.cleanUp.swapBytes = rules.swapBytes;
  return rules;
}

}  // namespace plaintext

#endif  // CORVANE_TEXT_SLICE_RULES_H_
