// Code pages through the C library's iconv, for those ICU lacks: multi-byte code pages as a
// stream into UTF-8 (iconv leaves a character split between two calls, which waits here),
// single-byte ones as a table read byte by byte.
#include <iconv.h>

#include <cerrno>
#include <vector>

#include "tools/cvhost/decode/decode_steps.h"
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {
namespace {

// What iconv_open gives when it has no such conversion.
bool Opened(iconv_t descriptor) {
  return descriptor != reinterpret_cast<iconv_t>(-1);
}

class IconvStreamDecoder : public TextDecoder {
 public:
  explicit IconvStreamDecoder(iconv_t descriptor)
      : descriptor_(descriptor), output_(decode::kPiece) {}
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
    if (!carry_.empty()) out.CodePoint(decode::kReplacement);
    carry_.clear();
  }

 private:
  // Converts what it can and returns how many bytes it used; the rest is an incomplete
  // character.
  std::size_t Convert(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    std::size_t inLeft = size;
    while (inLeft > 0) {
      char* outPointer = output_.data();
      std::size_t outLeft = output_.size();
      const std::size_t status = iconv(descriptor_, &in, &inLeft, &outPointer, &outLeft);
      const int error = errno;
      out.Text(reinterpret_cast<const std::uint8_t*>(output_.data()), output_.size() - outLeft);
      if (status != static_cast<std::size_t>(-1)) break;
      if (error == E2BIG) continue;
      if (error == EINVAL) break;
      out.CodePoint(decode::kReplacement);  // EILSEQ: skip one byte
      ++in;
      --inLeft;
    }
    return size - inLeft;
  }

  iconv_t descriptor_;
  std::vector<char> output_;
  std::vector<std::uint8_t> carry_;
};

std::unique_ptr<TextDecoder> MakeIconvStream(const CodePage& page) {
  if (page.iconvName == nullptr) return nullptr;
  iconv_t descriptor = iconv_open("UTF-8", page.iconvName);
  if (!Opened(descriptor)) return nullptr;
  return std::make_unique<IconvStreamDecoder>(descriptor);
}

bool FillIconvTable(const CodePage& page, ByteEntries& entries) {
  if (page.iconvName == nullptr) return false;
  iconv_t descriptor = iconv_open("UTF-32LE", page.iconvName);
  if (!Opened(descriptor)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    char* in = &byte;
    std::size_t inLeft = 1;
    std::uint32_t result[4];
    char* outPointer = reinterpret_cast<char*>(result);
    std::size_t outLeft = sizeof result;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    const std::size_t status = iconv(descriptor, &in, &inLeft, &outPointer, &outLeft);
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

const SystemConverter kIconvConverter = {MakeIconvStream, FillIconvTable};

}  // namespace cvhost
