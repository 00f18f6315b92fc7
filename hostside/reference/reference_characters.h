// Where characters begin in text, as a decoder of each encoding sees it, kept for tests only:
// the checks that no child story ends inside a character of the whole text. Written from the
// encodings' rules, not from the module's slice code. Used by the slicing tests and the import
// fuzzers.
#ifndef CORVANE_HOSTSIDE_REFERENCE_REFERENCE_CHARACTERS_H_
#define CORVANE_HOSTSIDE_REFERENCE_REFERENCE_CHARACTERS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace cvhostside::reference {

// Whether text[0, p) and text[p, end) part a complete UTF-8 sequence (a lead byte of C0 to F7
// and as many continuation bytes as it announces).
bool SplitsUtf8(const std::string& text, std::size_t p);

// Whether UTF-16 text stored as little-endian bytes is parted at byte p inside a unit or between
// a high and a low surrogate.
bool SplitsUtf16(const std::string& text, std::size_t p);

enum class CodePageShape { kSingleByte, kShiftJis, kDoubleByte, kGb18030 };

// The shape of the code page of a catalogue character set (by its index).
CodePageShape ShapeOfCharacterSet(int characterSet);

// For each position 0..size of code-page text, whether a character begins there (the end
// counts). A lead byte (Shift-JIS 0x81-0x9F, 0xE0-0xFC; the others 0x81-0xFE) and a trail byte
// that may follow it (Shift-JIS 0x40-0xFC, the others 0x40-0xFE, never 0x7F) make a character,
// in GB18030 also a lead, a digit, a byte of 0x81-0xFE and a digit; any other byte stands alone.
std::vector<bool> CharacterStarts(const std::string& text, CodePageShape shape);

}  // namespace cvhostside::reference

// The name the module's tests still use.
namespace plaintext {
namespace testing = ::cvhostside::reference;
}  // namespace plaintext

#endif  // CORVANE_HOSTSIDE_REFERENCE_REFERENCE_CHARACTERS_H_
