// The text decoders: stored story text into UTF-8 for the text output. UTF-8 is checked as it
// is decoded, UTF-16 little-endian is converted, and code-page text goes through the system's
// converters (decode/system_converters.h). Decoders keep state between calls, so a character
// split between two child stories is decoded whole. Used by the text output.
#ifndef CORVANE_TOOLS_CVHOST_DECODE_TEXT_DECODER_H_
#define CORVANE_TOOLS_CVHOST_DECODE_TEXT_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "options/catalogue_names.h"
#include "tools/cvhost/decode/decoder_loops.h"
#include "tools/cvhost/decode/utf8_output.h"

namespace cvhost {

class TextDecoder {
 public:
  virtual ~TextDecoder() = default;
  virtual void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) = 0;
  // The end of the text: an incomplete character left over becomes U+FFFD.
  virtual void Finish(Utf8Output& out) = 0;
  // How many U+FFFD it has written for bytes it could not decode (an ill-formed or unassigned
  // sequence, one the end cuts); a U+FFFD that the input encodes is none. Counted by the
  // decoders of multi-byte code pages only: none for the others, whose input import counts
  // itself (import_counts.h, over hostside/text_facts/text_scan.h).
  virtual std::optional<unsigned long long> Replacements() const { return std::nullopt; }
};

// How a run says its text is encoded.
enum class StoredEncoding { kUtf8 = 0, kUtf16Le = 1, kCodePage = 2 };

// The decoder for text that a run describes with `encoding` (0 UTF-8, 1 UTF-16 little-endian,
// 2 code-page text) and `codePage`. Code-page text is decoded as `conversion` says when one is
// given (the character set that --charset named), else as the code page's first catalogue
// entry says. Throws ToolError (kExitUsage) naming the code page, and why when the catalogue
// says, when no converter handles it, and (kExitReaderFailure) for an encoding number it does
// not know.
std::unique_ptr<TextDecoder> MakeTextDecoder(int encoding, int codePage,
                                             const plaintext::TextConversion* conversion = nullptr);

// The converter that decodes `conversion` here ("iconv CP1252", "ICU x-mac-greek", "table
// MacHebrew (Perl Encode)", "Windows code page 1253", "built in (UTF-8)"), or "none: " and why.
// Opens the converter to be sure, so it may load ICU.
std::string ConverterFor(const plaintext::TextConversion& conversion, bool multiByte);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_DECODE_TEXT_DECODER_H_
