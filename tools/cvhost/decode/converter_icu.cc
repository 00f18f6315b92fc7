// Code pages through ICU: multi-byte code pages as a stream (ICU keeps a character split
// between two calls), single-byte ones as a table read from ICU byte by byte.
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <bit>
#include <string>

#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/utf16_units.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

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
  IcuStreamDecoder(const IcuStreamDecoder&) = delete;
  IcuStreamDecoder& operator=(const IcuStreamDecoder&) = delete;

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    Convert(reinterpret_cast<const char*>(data), size, false, out);
  }
  void Finish(Utf8Output& out) override {
    Convert("", 0, true, out);
    units_.Finish(out);
  }

 private:
  // Converts into a block of UTF-16 units at a time, and each block on to UTF-8.
  void Convert(const char* source, std::size_t size, bool flush, Utf8Output& out) {
    const char* limit = source + size;
    for (;;) {
      UChar* target = buffer_;
      UErrorCode error = U_ZERO_ERROR;
      ucnv_toUnicode(converter_, &target, buffer_ + kUnits, &source, limit, nullptr, flush, &error);
      const std::size_t count = static_cast<std::size_t>(target - buffer_);
      if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t k = 0; k < count; ++k)
          buffer_[k] = static_cast<UChar>((buffer_[k] >> 8) | (buffer_[k] << 8));
      }
      units_.Units(reinterpret_cast<const std::uint8_t*>(buffer_), count, out);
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

std::unique_ptr<TextDecoder> MakeIcuStream(const CodePage& page) {
  if (page.icuName == nullptr) return nullptr;
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(page.icuName, &error);
  if (U_FAILURE(error) || converter == nullptr) return nullptr;
  return std::make_unique<IcuStreamDecoder>(converter);
}

bool FillIcuTable(const CodePage& page, ByteEntries& entries) {
  if (page.icuName == nullptr) return false;
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(page.icuName, &error);
  if (U_FAILURE(error) || converter == nullptr) return false;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar units[8];
    error = U_ZERO_ERROR;
    const int count = ucnv_toUChars(converter, units, 8, &byte, 1, &error);
    ByteEntry& entry = entries[b];
    if (U_FAILURE(error) ||
        !EntryFromUtf16(reinterpret_cast<const std::uint16_t*>(units), count, entry)) {
      entry = kReplacementEntry;
    }
  }
  ucnv_close(converter);
  return true;
}

}  // namespace

const SystemConverter kIcuConverter = {MakeIcuStream, FillIcuTable};

}  // namespace cvhost
