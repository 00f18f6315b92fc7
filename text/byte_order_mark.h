// Byte-order marks: what the first bytes of a stream say about its encoding. Used by encoding
// selection at Init and by the offered preferences, which report the mark.
#ifndef CORVANE_TEXT_BYTE_ORDER_MARK_H_
#define CORVANE_TEXT_BYTE_ORDER_MARK_H_

#include <cstdint>

namespace plaintext {

enum class ByteOrderMark { kNone, kUtf16Little, kUtf16Big, kUtf8 };

// The longest mark, in bytes.
inline constexpr unsigned kLongestByteOrderMark = 3;

// The mark at the start of bytes[0, count): FF FE or FE FF with count >= 2, EF BB BF only with
// count exactly 3 (callers read at most three bytes; a stream that ends before the third shows
// a two-byte mark or none).
ByteOrderMark DetectByteOrderMark(const std::uint8_t* bytes, unsigned count);

// The number of bytes the mark takes; 0 for none.
unsigned ByteOrderMarkLength(ByteOrderMark mark);

}  // namespace plaintext

#endif  // CORVANE_TEXT_BYTE_ORDER_MARK_H_
