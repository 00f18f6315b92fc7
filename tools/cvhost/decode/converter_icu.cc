// Code pages through ICU: multi-byte code pages as a stream (ICU keeps a character split
// between two calls), single-byte ones as a table read from ICU byte by byte. ICU's common
// library is loaded on first need, not when cvhost starts: most imports never decode a code
// page that only ICU has, and loading it costs more than the rest of cvhost's start-up. The few
// functions used are looked up under ICU's versioned names, those of the headers built against.
#include <dlfcn.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <bit>
#include <string>

#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/utf16_units.h"
#include "tools/cvhost/exit_status.h"

#if !defined(CV_ICU_UC_LIBRARY) || !defined(CV_ICU_PACKAGE)
#error \
    "CV_ICU_UC_LIBRARY names the ICU common library to load (its soname), CV_ICU_PACKAGE its package"
#endif

namespace cvhost {
namespace {

#define CV_ICU_STRING(name) #name
#define CV_ICU_SYMBOL(name) CV_ICU_STRING(name)  // ICU's renamed ucnv_open_72 and so on

struct IcuFunctions {
  decltype(&ucnv_open) open = nullptr;
  decltype(&ucnv_close) close = nullptr;
  decltype(&ucnv_setToUCallBack) setToUCallBack = nullptr;
  decltype(&ucnv_toUnicode) toUnicode = nullptr;
  decltype(&ucnv_toUChars) toUChars = nullptr;
  decltype(&ucnv_cbToUWriteUChars) cbToUWriteUChars = nullptr;
  decltype(&u_errorName) errorName = nullptr;
  decltype(UCNV_TO_U_CALLBACK_STOP)* callbackStop = nullptr;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Why the library could not be loaded, once Icu() has found that it cannot.
std::string& IcuFailure() {
  static std::string failure;
  return failure;
}

// The functions, or null when the library cannot be loaded (then no code page is decoded
// through ICU, and the next converter is asked).
const IcuFunctions* Icu() {
  static const IcuFunctions* const functions = []() -> const IcuFunctions* {
    void* library = dlopen(CV_ICU_UC_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = dlerror();
      IcuFailure() = reason != nullptr ? reason : "it is not there";
      return nullptr;
    }
    static IcuFunctions found;
    const bool all = Find(library, CV_ICU_SYMBOL(ucnv_open), found.open) &&
                     Find(library, CV_ICU_SYMBOL(ucnv_close), found.close) &&
                     Find(library, CV_ICU_SYMBOL(ucnv_setToUCallBack), found.setToUCallBack) &&
                     Find(library, CV_ICU_SYMBOL(ucnv_toUnicode), found.toUnicode) &&
                     Find(library, CV_ICU_SYMBOL(ucnv_toUChars), found.toUChars) &&
                     Find(library, CV_ICU_SYMBOL(ucnv_cbToUWriteUChars), found.cbToUWriteUChars) &&
                     Find(library, CV_ICU_SYMBOL(u_errorName), found.errorName) &&
                     Find(library, CV_ICU_SYMBOL(UCNV_TO_U_CALLBACK_STOP), found.callbackStop);
    if (!all)
      IcuFailure() = "it lacks the functions of ICU " CV_ICU_SYMBOL(U_ICU_VERSION_MAJOR_NUM);
    return all ? &found : nullptr;
  }();
  return functions;
}

// Every illegal or unassigned sequence becomes one U+FFFD, counted in the context's count.
extern "C" void SubstituteReplacement(const void* context, UConverterToUnicodeArgs* args,
                                      const char*, int32_t, UConverterCallbackReason reason,
                                      UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  ++*static_cast<unsigned long long*>(const_cast<void*>(context));
  static const UChar kUnit = 0xFFFD;
  *error = U_ZERO_ERROR;
  Icu()->cbToUWriteUChars(args, &kUnit, 1, 0, error);
}

UConverter* Open(const plaintext::TextConversion& conversion) {
  const IcuFunctions* icu = Icu();
  if (conversion.icu == nullptr || icu == nullptr) return nullptr;
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = icu->open(conversion.icu, &error);
  if (U_FAILURE(error)) return nullptr;
  return converter;
}

class IcuStreamDecoder : public TextDecoder {
 public:
  IcuStreamDecoder(UConverter* converter, bool c1Controls)
      : icu_(*Icu()), converter_(converter), c1Controls_(c1Controls) {
    UErrorCode error = U_ZERO_ERROR;
    icu_.setToUCallBack(converter_, SubstituteReplacement, &replacements_, nullptr, nullptr,
                        &error);
  }
  ~IcuStreamDecoder() override { icu_.close(converter_); }
  IcuStreamDecoder(const IcuStreamDecoder&) = delete;
  IcuStreamDecoder& operator=(const IcuStreamDecoder&) = delete;

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    Convert(reinterpret_cast<const char*>(data), size, false, out);
  }
  void Finish(Utf8Output& out) override {
    Convert("", 0, true, out);
    units_.Finish(out);
  }
  std::optional<unsigned long long> Replacements() const override { return replacements_; }

 private:
  // Converts into a block of UTF-16 units at a time, and each block on to UTF-8.
  void Convert(const char* source, std::size_t size, bool flush, Utf8Output& out) {
    const char* limit = source + size;
    for (;;) {
      UChar* target = buffer_;
      UErrorCode error = U_ZERO_ERROR;
      icu_.toUnicode(converter_, &target, buffer_ + kUnits, &source, limit, nullptr, flush, &error);
      const std::size_t count = static_cast<std::size_t>(target - buffer_);
      if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t k = 0; k < count; ++k)
          buffer_[k] = static_cast<UChar>((buffer_[k] >> 8) | (buffer_[k] << 8));
      }
      auto* units = reinterpret_cast<std::uint8_t*>(buffer_);
      if (!c1Controls_) replacements_ += ReplaceC1Controls(units, count);
      units_.Units(units, count, out);
      if (error == U_BUFFER_OVERFLOW_ERROR) continue;
      if (U_FAILURE(error)) {
        throw ToolError(kExitReaderFailure,
                        std::string("code-page conversion failed: ") + icu_.errorName(error));
      }
      return;
    }
  }

  static constexpr int kUnits = 16384;
  const IcuFunctions& icu_;
  UConverter* converter_;
  bool c1Controls_;
  UChar buffer_[kUnits];
  Utf16Units units_;
  unsigned long long replacements_ = 0;
};

std::string IcuName(const plaintext::TextConversion& conversion) {
  return conversion.icu == nullptr ? std::string() : std::string("ICU ") + conversion.icu;
}

std::unique_ptr<TextDecoder> MakeIcuStream(const plaintext::TextConversion& conversion) {
  UConverter* converter = Open(conversion);
  if (converter == nullptr) return nullptr;
  return std::make_unique<IcuStreamDecoder>(converter, conversion.c1Controls);
}

bool FillIcuTable(const plaintext::TextConversion& conversion, ByteEntries& entries) {
  UConverter* converter = Open(conversion);
  if (converter == nullptr) return false;
  const IcuFunctions& icu = *Icu();
  UErrorCode error = U_ZERO_ERROR;
  icu.setToUCallBack(converter, *icu.callbackStop, nullptr, nullptr, nullptr, &error);
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar units[8];
    error = U_ZERO_ERROR;
    const int count = icu.toUChars(converter, units, 8, &byte, 1, &error);
    ByteEntry& entry = entries[b];
    if (U_FAILURE(error) ||
        !EntryFromUtf16(reinterpret_cast<const std::uint16_t*>(units), count, entry)) {
      entry = kReplacementEntry;
    }
  }
  icu.close(converter);
  return true;
}

}  // namespace

const SystemConverter kIcuConverter = {IcuName, MakeIcuStream, FillIcuTable};

std::string MissingIcu(const plaintext::TextConversion& conversion) {
  if (conversion.icu == nullptr || Icu() != nullptr) return std::string();
  return "it is decoded by ICU, whose common library " CV_ICU_UC_LIBRARY " cannot be loaded (" +
         IcuFailure() + "); ICU is a run-time dependency of cvhost (Debian: " CV_ICU_PACKAGE ")";
}

}  // namespace cvhost
