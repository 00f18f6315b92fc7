#include "tools/cvhost/text_decoder.h"

#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/output_sink.h"

namespace cvhost {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::size_t kPiece = 1 << 16;

// Index of the first byte at or after `i` that is 0x80 or above, or `size`.
std::size_t EndOfAscii(const std::uint8_t* data, std::size_t i, std::size_t size) {
  while (i + 8 <= size) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
    i += 8;
  }
  while (i < size && data[i] < 0x80)
    ++i;
  return i;
}

// Copies `size` bytes, writing LF for every CR; eight bytes at a time, without branches.
void CopyTurningCrIntoLf(const std::uint8_t* data, std::size_t size, char* target) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kCrs = 0x0D0D0D0D0D0D0D0DULL;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    std::uint64_t diff = word ^ kCrs;
    // High bit set exactly in the bytes of `diff` that are zero, that is the CRs of `word`.
    std::uint64_t isCr = ~(((diff & kLow7) + kLow7) | diff | kLow7);
    word ^= (isCr >> 7) * ('\r' ^ '\n');
    std::memcpy(target + i, &word, 8);
  }
  for (; i < size; ++i)
    target[i] = data[i] == '\r' ? '\n' : static_cast<char>(data[i]);
}

// UTF-16 code units to code points, holding a high surrogate until its partner comes.
class Utf16Units {
 public:
  void Unit(std::uint16_t unit, Utf8Output& out) {
    if (high_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        out.CodePoint(0x10000 + ((high_ - 0xD800u) << 10) + (unit - 0xDC00u));
        high_ = 0;
        return;
      }
      out.CodePoint(kReplacement);
      high_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out.CodePoint(kReplacement);
    } else {
      out.CodePoint(unit);
    }
  }
  void Finish(Utf8Output& out) {
    if (high_ != 0) out.CodePoint(kReplacement);
    high_ = 0;
  }

 private:
  std::uint16_t high_ = 0;
};

class Utf8Decoder : public TextDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    out.Text(data, size);
  }
  void Finish(Utf8Output&) override {}
};

class Utf16LeDecoder : public TextDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    std::size_t i = 0;
    if (hasOdd_ && size > 0) {
      units_.Unit(static_cast<std::uint16_t>(odd_ | (data[0] << 8)), out);
      hasOdd_ = false;
      i = 1;
    }
    for (; i + 1 < size; i += 2) {
      units_.Unit(static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)), out);
    }
    if (i < size) {
      odd_ = data[i];
      hasOdd_ = true;
    }
  }
  void Finish(Utf8Output& out) override {
    units_.Finish(out);
    if (hasOdd_) out.CodePoint(kReplacement);
    hasOdd_ = false;
  }

 private:
  Utf16Units units_;
  std::uint8_t odd_ = 0;
  bool hasOdd_ = false;
};

// A single-byte code page, decoded through a table built once from a converter.
class ByteTableDecoder : public TextDecoder {
 public:
  struct Entry {
    std::uint32_t codePoints[2];
    int count;
  };

  explicit ByteTableDecoder(const std::vector<Entry>& table) : table_(table) {
    asciiIdentity_ = true;
    for (unsigned b = 0; b < 0x80; ++b) {
      if (table_[b].count != 1 || table_[b].codePoints[0] != b) asciiIdentity_ = false;
    }
  }

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    std::size_t i = 0;
    while (i < size) {
      if (asciiIdentity_) {
        std::size_t end = EndOfAscii(data, i, size);
        out.Text(data + i, end - i);
        i = end;
        if (i == size) break;
      }
      const Entry& entry = table_[data[i++]];
      for (int k = 0; k < entry.count; ++k)
        out.CodePoint(entry.codePoints[k]);
    }
  }
  void Finish(Utf8Output&) override {}

 private:
  std::vector<Entry> table_;
  bool asciiIdentity_;
};

// Fills `entry` with what `units` hold; false when they are not one or two code points.
bool EntryFromUtf16(const UChar* units, int count, ByteTableDecoder::Entry& entry) {
  entry.count = 0;
  for (int i = 0; i < count; ++i) {
    std::uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    if (entry.count == 2) return false;
    entry.codePoints[entry.count++] = cp;
  }
  return entry.count > 0;
}

bool BuildTableWithIcu(const char* name, std::vector<ByteTableDecoder::Entry>& table) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &error);
  if (U_FAILURE(error) || converter == nullptr) return false;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  for (unsigned b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    UChar units[8];
    error = U_ZERO_ERROR;
    int count = ucnv_toUChars(converter, units, 8, &byte, 1, &error);
    ByteTableDecoder::Entry& entry = table[b];
    if (U_FAILURE(error) || !EntryFromUtf16(units, count, entry)) {
      entry = {{kReplacement, 0}, 1};
    }
  }
  ucnv_close(converter);
  return true;
}

bool BuildTableWithIconv(const char* name, std::vector<ByteTableDecoder::Entry>& table) {
  iconv_t descriptor = iconv_open("UTF-32LE", name);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    char* in = &byte;
    std::size_t inLeft = 1;
    std::uint32_t result[4];
    char* outPointer = reinterpret_cast<char*>(result);
    std::size_t outLeft = sizeof result;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    std::size_t status = iconv(descriptor, &in, &inLeft, &outPointer, &outLeft);
    int count = static_cast<int>((sizeof result - outLeft) / 4);
    ByteTableDecoder::Entry& entry = table[b];
    if (status == static_cast<std::size_t>(-1) || count < 1 || count > 2) {
      entry = {{kReplacement, 0}, 1};
    } else {
      entry.count = count;
      entry.codePoints[0] = result[0];
      entry.codePoints[1] = count == 2 ? result[1] : 0;
    }
  }
  iconv_close(descriptor);
  return true;
}

// Every illegal or unassigned sequence becomes one U+FFFD.
extern "C" void SubstituteReplacement(const void*, UConverterToUnicodeArgs* args, const char*,
                                      int32_t, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kUnit = 0xFFFD;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kUnit, 1, 0, error);
}

class IcuStreamDecoder : public TextDecoder {
 public:
  explicit IcuStreamDecoder(UConverter* converter) : converter_(converter) {
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter_, SubstituteReplacement, nullptr, nullptr, nullptr, &error);
  }
  ~IcuStreamDecoder() override { ucnv_close(converter_); }

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    Convert(reinterpret_cast<const char*>(data), size, false, out);
  }
  void Finish(Utf8Output& out) override {
    Convert("", 0, true, out);
    units_.Finish(out);
  }

 private:
  void Convert(const char* source, std::size_t size, bool flush, Utf8Output& out) {
    const char* limit = source + size;
    for (;;) {
      UChar* target = buffer_;
      UErrorCode error = U_ZERO_ERROR;
      ucnv_toUnicode(converter_, &target, buffer_ + kUnits, &source, limit, nullptr, flush, &error);
      for (UChar* unit = buffer_; unit < target; ++unit)
        units_.Unit(*unit, out);
      if (error == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(error)) {
        throw ToolError(kExitReaderFailure,
                        std::string("code-page conversion failed: ") + u_errorName(error));
      }
      return;
    }
  }

  static constexpr int kUnits = 16384;
  UConverter* converter_;
  UChar buffer_[kUnits];
  Utf16Units units_;
};

class IconvStreamDecoder : public TextDecoder {
 public:
  explicit IconvStreamDecoder(iconv_t descriptor) : descriptor_(descriptor), output_(kPiece) {}
  ~IconvStreamDecoder() override { iconv_close(descriptor_); }

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    // Bytes of a character that the previous piece left incomplete come first.
    while (!carry_.empty() && size > 0) {
      carry_.push_back(*data++);
      --size;
      std::size_t used = Convert(carry_.data(), carry_.size(), out);
      if (used == carry_.size()) {
        carry_.clear();
      } else if (used > 0) {
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<long>(used));
      }
    }
    std::size_t used = Convert(data, size, out);
    carry_.assign(data + used, data + size);
  }
  void Finish(Utf8Output& out) override {
    if (!carry_.empty()) out.CodePoint(kReplacement);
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
      std::size_t status = iconv(descriptor_, &in, &inLeft, &outPointer, &outLeft);
      int error = errno;
      out.Text(reinterpret_cast<const std::uint8_t*>(output_.data()), output_.size() - outLeft);
      if (status != static_cast<std::size_t>(-1)) break;
      if (error == E2BIG) continue;
      if (error == EINVAL) break;
      out.CodePoint(kReplacement);  // EILSEQ: skip one byte
      ++in;
      --inLeft;
    }
    return size - inLeft;
  }

  iconv_t descriptor_;
  std::vector<char> output_;
  std::vector<std::uint8_t> carry_;
};

[[noreturn]] void NoConverter(int codePage) {
  throw ToolError(kExitUsage, "no converter for code page " + DescribeCodePage(codePage) +
                                  "; --raw writes the stored bytes unchanged");
}

std::unique_ptr<TextDecoder> MakeCodePageDecoder(int codePage) {
  if (codePage == kCodePageUnicode) return std::make_unique<Utf8Decoder>();
  const CodePage* page = FindCodePage(codePage);
  if (page == nullptr) NoConverter(codePage);
  if (page->multiByte) {
    if (page->icuName != nullptr) {
      UErrorCode error = U_ZERO_ERROR;
      UConverter* converter = ucnv_open(page->icuName, &error);
      if (U_SUCCESS(error) && converter != nullptr) {
        return std::make_unique<IcuStreamDecoder>(converter);
      }
    }
    if (page->iconvName != nullptr) {
      iconv_t descriptor = iconv_open("UTF-8", page->iconvName);
      if (descriptor != reinterpret_cast<iconv_t>(-1)) {
        return std::make_unique<IconvStreamDecoder>(descriptor);
      }
    }
    NoConverter(codePage);
  }
  std::vector<ByteTableDecoder::Entry> table(256);
  if ((page->icuName != nullptr && BuildTableWithIcu(page->icuName, table)) ||
      (page->iconvName != nullptr && BuildTableWithIconv(page->iconvName, table))) {
    return std::make_unique<ByteTableDecoder>(table);
  }
  NoConverter(codePage);
}

}  // namespace

void Utf8Output::Text(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    std::size_t piece = size < kPiece ? size : kPiece;
    switch (lineEnds_) {
      case LineEnds::kCr:
        sink_.Write(data, piece);
        break;
      case LineEnds::kLf: {
        char* target = sink_.Reserve(piece);
        CopyTurningCrIntoLf(data, piece, target);
        sink_.Commit(piece);
        break;
      }
      case LineEnds::kCrLf: {
        const std::uint8_t* start = data;
        const std::uint8_t* end = data + piece;
        while (start < end) {
          const void* found = std::memchr(start, '\r', static_cast<std::size_t>(end - start));
          const std::uint8_t* cr = found != nullptr ? static_cast<const std::uint8_t*>(found) : end;
          sink_.Write(start, static_cast<std::size_t>(cr - start));
          if (cr == end) break;
          sink_.Write("\r\n", 2);
          start = cr + 1;
        }
        break;
      }
    }
    data += piece;
    size -= piece;
  }
}

void Utf8Output::LineEnd() {
  switch (lineEnds_) {
    case LineEnds::kLf:
      sink_.Put('\n');
      break;
    case LineEnds::kCr:
      sink_.Put('\r');
      break;
    case LineEnds::kCrLf:
      sink_.Write("\r\n", 2);
      break;
  }
}

void Utf8Output::CodePoint(std::uint32_t cp) {
  if (cp == '\r') {
    LineEnd();
    return;
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  char* target = sink_.Reserve(4);
  std::size_t length;
  if (cp < 0x80) {
    target[0] = static_cast<char>(cp);
    length = 1;
  } else if (cp < 0x800) {
    target[0] = static_cast<char>(0xC0 | (cp >> 6));
    target[1] = static_cast<char>(0x80 | (cp & 0x3F));
    length = 2;
  } else if (cp < 0x10000) {
    target[0] = static_cast<char>(0xE0 | (cp >> 12));
    target[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    target[2] = static_cast<char>(0x80 | (cp & 0x3F));
    length = 3;
  } else {
    target[0] = static_cast<char>(0xF0 | (cp >> 18));
    target[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    target[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    target[3] = static_cast<char>(0x80 | (cp & 0x3F));
    length = 4;
  }
  sink_.Commit(length);
}

std::unique_ptr<TextDecoder> MakeTextDecoder(int encoding, int codePage) {
  switch (encoding) {
    case 0:
      return std::make_unique<Utf8Decoder>();
    case 1:
      return std::make_unique<Utf16LeDecoder>();
    case 2:
      return MakeCodePageDecoder(codePage);
    default:
      throw ToolError(kExitReaderFailure,
                      "a run gives text encoding " + std::to_string(encoding) +
                          ", which the host does not know (0 UTF-8, 1 UTF-16, 2 code page)");
  }
}

}  // namespace cvhost
