/*
 * Appends JSON strings and base64 to a string the caller owns. The JSON writer walks the text
 * once, copying well-formed UTF-8 and escaping or replacing the rest. The encoder holds back up to
 * two bytes between Add calls, so how the input is split does not change the output, and Finish
 * must follow the last Add.
 */
#include "hostside/json.h"

#include "hostside/text_facts/utf8_rule.h"

namespace cvhostside {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Length of the UTF-8 sequence at `text[i]`, or 0 when it is not well formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const Utf8Lead lead = Utf8LeadOf(static_cast<std::uint8_t>(text[i]));
  // A sequence cut off by the end of the text counts as malformed: with needs at 2, three bytes
  // must remain. This also keeps text[i + k] below in range.
  if (lead.StartsNone() || text.size() - i <= lead.needs) return 0;
  for (unsigned k = 1; k <= lead.needs; ++k) {
    if (!lead.Fits(k, static_cast<std::uint8_t>(text[i + k]))) return 0;
  }
  return std::size_t{lead.needs} + 1;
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
        // Only one byte is skipped, so a valid character right after a broken sequence is kept.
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
  // Nothing is pending here unless the input is used up. With two bytes pending and 5 given, one
  // completes the old group, so i is 1, whole is 4, and one byte stays for later.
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

void Base64Encoder::Finish() {
  if (pendingCount_ == 1) {
    std::uint32_t group = pending_[0] << 16;
    // Eight bits fill one character and two bits of the next: the byte 0xFF gives indexes 63 and
    // 48, hence /w==.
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
