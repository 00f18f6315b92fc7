// Code pages through the C library's iconv: multi-byte code pages as a stream into UTF-16
// (iconv leaves a character split between two calls, which waits here), single-byte ones as a
// table read byte by byte.
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tools/cvhost/decode/decode_steps.h"
#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/utf16_units.h"

namespace cvhost {
namespace {

// What iconv_open gives when it has no such conversion.
bool Opened(iconv_t descriptor) {
  return descriptor != reinterpret_cast<iconv_t>(-1);
}

class IconvStreamDecoder : public TextDecoder {
 public:
  IconvStreamDecoder(iconv_t descriptor, bool c1Controls)
      : descriptor_(descriptor), c1Controls_(c1Controls), output_(decode::kPiece / 2) {}
  ~IconvStreamDecoder() override { iconv_close(descriptor_); }
  IconvStreamDecoder(const IconvStreamDecoder&) = delete;
  IconvStreamDecoder& operator=(const IconvStreamDecoder&) = delete;

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    // Bytes of a character that the previous piece left incomplete come first.
    while (!carry_.empty() && size > 0) {
      carry_.push_back(*data++);
      --size;
      const std::size_t used = Convert(carry_.data(), carry_.size(), out);
      if (used == carry_.size()) {
        carry_.clear();
      } else if (used > 0) {
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<long>(used));
      }
    }
    const std::size_t used = Convert(data, size, out);
    carry_.assign(data + used, data + size);
  }
  void Finish(Utf8Output& out) override {
    units_.Finish(out);
    if (!carry_.empty()) {
      out.CodePoint(decode::kReplacement);
      ++replacements_;
    }
    carry_.clear();
  }
  std::optional<unsigned long long> Replacements() const override { return replacements_; }

 private:
  // Converts what it can and returns how many bytes it used; the rest is an incomplete
  // character.
  std::size_t Convert(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    std::size_t inLeft = size;
    while (inLeft > 0) {
      char* outPointer = reinterpret_cast<char*>(output_.data());
      std::size_t outLeft = 2 * output_.size();
      const std::size_t status = iconv(descriptor_, &in, &inLeft, &outPointer, &outLeft);
      const int error = errno;
      const std::size_t count = output_.size() - outLeft / 2;
      auto* units = reinterpret_cast<std::uint8_t*>(output_.data());
      if (!c1Controls_) replacements_ += ReplaceC1Controls(units, count);
      units_.Units(units, count, out);
      if (status != static_cast<std::size_t>(-1)) break;
      if (error == E2BIG) continue;
      if (error == EINVAL) break;
      units_.Unit(decode::kReplacement, out);  // EILSEQ: skip one byte
      ++replacements_;
      ++in;
      --inLeft;
    }
    return size - inLeft;
  }

  iconv_t descriptor_;
  bool c1Controls_;
  std::vector<std::uint16_t> output_;  // UTF-16 little-endian
  Utf16Units units_;
  std::vector<std::uint8_t> carry_;
  unsigned long long replacements_ = 0;
};

std::string IconvName(const plaintext::TextConversion& conversion) {
  return conversion.iconv == nullptr ? std::string() : std::string("iconv ") + conversion.iconv;
}

std::unique_ptr<TextDecoder> MakeIconvStream(const plaintext::TextConversion& conversion) {
  if (conversion.iconv == nullptr) return nullptr;
  iconv_t descriptor = iconv_open("UTF-16LE", conversion.iconv);
  if (!Opened(descriptor)) return nullptr;
  return std::make_unique<IconvStreamDecoder>(descriptor, conversion.c1Controls);
}

bool FillIconvTable(const plaintext::TextConversion& conversion, ByteEntries& entries) {
  if (conversion.iconv == nullptr) return false;
  iconv_t descriptor = iconv_open("UTF-32LE", conversion.iconv);
  if (!Opened(descriptor)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    char* in = &byte;
    std::size_t inLeft = 1;
    std::uint32_t result[4];
    char* outPointer = reinterpret_cast<char*>(result);
    std::size_t outLeft = sizeof result;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    std::size_t status = iconv(descriptor, &in, &inLeft, &outPointer, &outLeft);
    // A converter that waits for combining marks (CP1255) gives the character on the flush.
    if (status != static_cast<std::size_t>(-1)) {
      status = iconv(descriptor, nullptr, nullptr, &outPointer, &outLeft);
    }
    const int count = static_cast<int>((sizeof result - outLeft) / 4);
    ByteEntry& entry = entries[b];
    if (status == static_cast<std::size_t>(-1) || count < 1 || count > 2) {
      entry = kReplacementEntry;
    } else {
      entry.count = count;
      entry.codePoints[0] = result[0];
      entry.codePoints[1] = count == 2 ? result[1] : 0;
    }
  }
  iconv_close(descriptor);
  return true;
}

}  // namespace

const SystemConverter kIconvConverter = {IconvName, MakeIconvStream, FillIconvTable};

}  // namespace cvhost
