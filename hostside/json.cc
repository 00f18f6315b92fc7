/*
 * Appends JSON string literals and base64 text to a string the caller owns. Escaping walks its
 * input one UTF-8 sequence at a time and replaces what is malformed. The encoder carries at most
 * two bytes from one Add to the next, so the way a stream is cut does not change the output;
 * Finish must follow the last Add or those bytes are missing.
 */
#include "hostside/json.h"

namespace cvhostside {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Length of the UTF-8 sequence at `text[i]`, or 0 when it is not well formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  std::size_t length;
  unsigned minimum;
  unsigned codePoint;
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong forms and leads above F4 would pass U+10FFFF, so neither
  // range is accepted.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // Refuses overlong forms: E0 80 80 decodes to 0, below the three-byte minimum of 0x800.
  if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
  // Surrogates have no UTF-8 form; ED A0 80 would decode to U+D800.
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
  return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
      }
      ++i;
    } else {
      std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        // Only one byte is skipped, since the next may start a good sequence; a cut-off E2 82 at
        // the end gives two replacements.
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
    }
  }
  out += '"';
}

void Base64Encoder::Add(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  // Completes the group an earlier call left open. Afterwards either nothing is pending or the
  // input is used up, which the code below relies on.
  while (pendingCount_ > 0 && pendingCount_ < 3 && i < size) {
    if (pendingCount_ == 2) {
      std::uint32_t group = (pending_[0] << 16) | (pending_[1] << 8) | data[i++];
      out_ += kAlphabet[(group >> 18) & 63];
      out_ += kAlphabet[(group >> 12) & 63];
      out_ += kAlphabet[(group >> 6) & 63];
      out_ += kAlphabet[group & 63];
      pendingCount_ = 0;
    } else {
      pending_[pendingCount_++] = data[i++];
    }
  }
  // With i = 1 and size = 9, whole is 7: two groups become eight characters, and the last two
  // bytes wait in pending_.
  std::size_t whole = i + (size - i) / 3 * 3;
  std::size_t start = out_.size();
  out_.resize(start + (whole - i) / 3 * 4);
  char* target = out_.data() + start;
  for (; i < whole; i += 3) {
    std::uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    *target++ = kAlphabet[(group >> 18) & 63];
    *target++ = kAlphabet[(group >> 12) & 63];
    *target++ = kAlphabet[(group >> 6) & 63];
    *target++ = kAlphabet[group & 63];
  }
  while (i < size)
    pending_[pendingCount_++] = data[i++];
}

// The single byte 0x4D ends as "TQ==". With nothing pending no padding is written, and resetting
// the count makes a second call harmless.
void Base64Encoder::Finish() {
  if (pendingCount_ == 1) {
    std::uint32_t group = pending_[0] << 16;
    out_ += kAlphabet[(group >> 18) & 63];
    out_ += kAlphabet[(group >> 12) & 63];
    out_ += "==";
  } else if (pendingCount_ == 2) {
    std::uint32_t group = (pending_[0] << 16) | (pending_[1] << 8);
    out_ += kAlphabet[(group >> 18) & 63];
    out_ += kAlphabet[(group >> 12) & 63];
    out_ += kAlphabet[(group >> 6) & 63];
    out_ += '=';
  }
  pendingCount_ = 0;
}

}  // namespace cvhostside
