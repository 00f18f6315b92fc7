// The decoders: UTF-8, UTF-16 little-endian and single-byte code pages through the loops in use
// (decode_paths.h), multi-byte code pages through a table of cvhost's (multibyte_decoder.cc) or
// else a system converter, and the choice among them by the catalogue's conversions; the UTF-8
// writer they write with.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/decode_paths.h"
#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/decode/utf16_units.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {

#if defined(__x86_64__)
constexpr bool kX86_64 = true;
#else
constexpr bool kX86_64 = false;
#endif

const DecoderLoopList kDecoderLoops = {{{
    {DecoderLoops::kScalar, "scalar", 0, true, {decode::ScalarKernels}},
    {DecoderLoops::kSse2, "sse2", plaintext::kCpuSse2, kX86_64, {decode::Sse2Kernels}},
    {DecoderLoops::kAvx2,
     "avx2",
     plaintext::kCpuAvx2 | plaintext::kCpuSsse3 | plaintext::kCpuBmi1 | plaintext::kCpuBmi2,
     kX86_64,
     {decode::Avx2Kernels}},
    {DecoderLoops::kAvx512,
     "avx512",
     plaintext::kCpuAvx512 | plaintext::kCpuAvx512Vbmi | plaintext::kCpuBmi1 | plaintext::kCpuBmi2 |
         plaintext::kCpuPopcnt,
     kX86_64,
     {decode::Avx512Kernels}},
}}};

namespace decode {
namespace {

// The entry of the loops in use.
const DecoderLoopList::Entry*& InUse() {
  static const DecoderLoopList::Entry* loops = &kDecoderLoops.Best();
  return loops;
}

}  // namespace

char* PutCodePoint(std::uint32_t cp, LineEnds mode, char* out) {
  switch (mode) {
    case LineEnds::kCr:
      return PutCodePoint<LineEnds::kCr>(cp, out);
    case LineEnds::kCrLf:
      return PutCodePoint<LineEnds::kCrLf>(cp, out);
    case LineEnds::kLf:
      break;
  }
  return PutCodePoint<LineEnds::kLf>(cp, out);
}

const Kernels& KernelsInUse(LineEnds mode) {
  return InUse()->functions.kernels(mode);
}

}  // namespace decode

using decode::kPiece;
using decode::kReplacement;
using decode::kSlack;

DecoderLoops BestDecoderLoops() {
  return kDecoderLoops.Best().path;
}

void UseDecoderLoops(DecoderLoops loops) {
  decode::InUse() = &kDecoderLoops.OrBest(loops);
}

DecoderLoops DecoderLoopsInUse() {
  return decode::InUse()->path;
}

std::size_t Utf8Output::Checked(const std::uint8_t* data, std::size_t size) {
  const decode::Kernels& kernels = decode::KernelsInUse(lineEnds_);
  while (size > 0) {
    const std::size_t piece = std::min(size, kPiece);
    char* start = sink_.Reserve(3 * piece + kSlack);
    std::size_t used = 0;
    char* end = kernels.utf8(data, piece, start, used);
    sink_.Commit(static_cast<std::size_t>(end - start));
    if (used < piece && piece == size) return size - used;
    data += used;
    size -= used;
  }
  return 0;
}

void Utf8Output::Text(const std::uint8_t* data, std::size_t size) {
  // The caller says the text is whole: a sequence cut at its end is ill-formed.
  if (Checked(data, size) != 0) CodePoint(kReplacement);
}

void Utf8Output::CodePoint(std::uint32_t cp) {
  char* start = sink_.Reserve(4);
  sink_.Commit(static_cast<std::size_t>(decode::PutCodePoint(cp, lineEnds_, start) - start));
}

void Utf16Units::Units(const std::uint8_t* bytes, std::size_t count, Utf8Output& out) {
  const decode::Kernels& kernels = decode::KernelsInUse(out.lineEnds());
  std::size_t i = 0;
  while (i < count) {
    if (high_ != 0) {
      Unit(decode::UnitAt(bytes, i++), out);
      continue;
    }
    const std::size_t piece = std::min(count - i, kPiece / 2);
    char* start = out.Reserve(3 * piece + kSlack);
    std::size_t used = 0;
    char* end = kernels.utf16(bytes + 2 * i, piece, start, used);
    out.Commit(static_cast<std::size_t>(end - start));
    i += used;
    if (used < piece) high_ = static_cast<std::uint16_t>(decode::UnitAt(bytes, i++));
  }
}

void Utf16Units::Unit(std::uint32_t unit, Utf8Output& out) {
  if (high_ != 0) {
    const std::uint32_t high = high_;
    high_ = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out.CodePoint(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    out.CodePoint(kReplacement);
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_ = static_cast<std::uint16_t>(unit);
  } else {
    out.CodePoint(unit);  // a lone low surrogate becomes U+FFFD there
  }
}

void Utf16Units::Finish(Utf8Output& out) {
  if (high_ != 0) out.CodePoint(kReplacement);
  high_ = 0;
}

bool EntryFromUtf16(const std::uint16_t* units, int count, ByteEntry& entry) {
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

namespace {

// UTF-8, checked as it is decoded. A sequence that one call's end cuts waits in `carry_` and
// is decoded whole with the bytes of the next call.
class Utf8Decoder : public TextDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    if (carryCount_ > 0) {
      const std::size_t taken = FinishCarry(data, size, out);
      if (carryCount_ > 0) return;  // all of `data` went to a sequence still cut
      data += taken;
      size -= taken;
    }
    // The end of this call may cut a sequence (at most three bytes).
    carryCount_ = out.Checked(data, size);
    std::copy(data + size - carryCount_, data + size, carry_);
  }
  void Finish(Utf8Output& out) override {
    if (carryCount_ > 0) out.CodePoint(kReplacement);
    carryCount_ = 0;
  }

 private:
  // Decodes the carried bytes followed by the first of `data` and returns how many of `data`
  // went into characters; what is still cut stays carried.
  std::size_t FinishCarry(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    std::uint8_t joined[sizeof carry_ + 4];
    const std::size_t added = std::min<std::size_t>(size, 4);
    std::copy(carry_, carry_ + carryCount_, joined);
    std::copy(data, data + added, joined + carryCount_);
    const std::size_t length = carryCount_ + added;
    char* start = out.Reserve(4 * length + kSlack);
    char* end = start;
    std::size_t i = 0;
    // Characters until one ends in `data`. Each starts with a carried byte, which is no CR,
    // and takes no CR after it, so the line-end mode plays no part.
    bool whole = true;
    while (i < carryCount_ && (whole = decode::Utf8Step<LineEnds::kLf>(joined, i, length, end))) {
    }
    out.Commit(static_cast<std::size_t>(end - start));
    if (!whole) {
      std::copy(joined + i, joined + length, carry_);
      carryCount_ = length - i;
      return added;
    }
    const std::size_t taken = i - carryCount_;
    carryCount_ = 0;
    return taken;
  }

  std::uint8_t carry_[3] = {};
  std::size_t carryCount_ = 0;
};

class Utf16LeDecoder : public TextDecoder {
 public:
  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    std::size_t i = 0;
    if (hasOdd_ && size > 0) {
      units_.Unit(static_cast<std::uint32_t>(odd_ | (data[0] << 8)), out);
      hasOdd_ = false;
      i = 1;
    }
    const std::size_t count = (size - i) / 2;
    units_.Units(data + i, count, out);
    i += 2 * count;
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
  explicit ByteTableDecoder(const ByteEntries& entries) : entries_(entries) {}

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    const decode::ByteTable& table = TableFor(out.lineEnds());
    const decode::Kernels& kernels = decode::KernelsInUse(out.lineEnds());
    while (size > 0) {
      const std::size_t piece = std::min(size, kPiece);
      char* start = out.Reserve(table.longest * piece + kSlack);
      char* end = kernels.table(table, data, piece, start);
      out.Commit(static_cast<std::size_t>(end - start));
      data += piece;
      size -= piece;
    }
  }
  void Finish(Utf8Output&) override {}

 private:
  // The UTF-8 table for `mode`, made on first use.
  const decode::ByteTable& TableFor(LineEnds mode) {
    if (tableMode_ == mode) return table_;
    table_.longest = 1;
    table_.asciiIdentity = true;
    table_.highInThree = true;
    for (unsigned b = 0; b < 256; ++b) {
      const ByteEntry& entry = entries_[b];
      char bytes[8] = {};
      char* end = bytes;
      for (int k = 0; k < entry.count; ++k)
        end = decode::PutCodePoint(entry.codePoints[k], mode, end);
      std::memcpy(&table_.utf8[b], bytes, 8);
      table_.length[b] = static_cast<std::uint8_t>(end - bytes);
      table_.longest = std::max<std::size_t>(table_.longest, table_.length[b]);
      if (b < 0x80 && (entry.count != 1 || entry.codePoints[0] != b)) {
        table_.asciiIdentity = false;
      }
      if (b >= 0x80) {
        const std::size_t length = table_.length[b];
        for (std::size_t k = 0; k < 3; ++k)
          table_.high[k][b - 0x80] = static_cast<std::uint8_t>(k < length ? bytes[k] : 0);
        const bool ends = length >= 1 && length <= 3 && (length < 2 || bytes[1] != 0) &&
                          (length < 3 || bytes[2] != 0);
        if (!ends) table_.highInThree = false;
      }
    }
    tableMode_ = mode;
    return table_;
  }

  ByteEntries entries_;
  decode::ByteTable table_{};
  std::optional<LineEnds> tableMode_;
};

[[noreturn]] void NoConverter(int codePage, const plaintext::TextConversion* conversion) {
  // A converter that would decode it but whose library is missing is a fault of the system,
  // not of the command line.
  if (conversion != nullptr) {
    const std::string missing = MissingConverter(*conversion);
    if (!missing.empty()) {
      throw ToolError(kExitFile, "cannot decode code page " + DescribeCodePage(codePage) + ": " +
                                     missing + "; --raw writes the stored bytes unchanged");
    }
  }
  std::string why = conversion != nullptr && conversion->none != nullptr
                        ? std::string(": ") + conversion->none
                        : std::string();
  throw ToolError(kExitUsage, "no converter for code page " + DescribeCodePage(codePage) + why +
                                  "; --raw writes the stored bytes unchanged");
}

// What every table holds whichever converter filled it: bytes 00 to 7F are ASCII in every
// catalogue character set (ICU's PC code pages exchange 1A, 1C and 7F, which are no characters
// of their own there), and a byte 80 to 9F that a converter maps to the C1 control of its own
// value is one the character set leaves undefined, unless its 80 to 9F are those controls.
void SettleTable(const plaintext::TextConversion& conversion, ByteEntries& entries) {
  for (unsigned b = 0; b < 0x80; ++b)
    entries[b] = ByteEntry{{b, 0}, 1};
  if (conversion.c1Controls) return;
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    if (entries[b].count == 1 && entries[b].codePoints[0] == b) entries[b] = kReplacementEntry;
  }
}

}  // namespace

bool FillByteTable(const plaintext::TextConversion& conversion, ByteEntries& entries) {
  for (const SystemConverter& converter : SystemConverters()) {
    if (converter.fillTable(conversion, entries)) {
      SettleTable(conversion, entries);
      return true;
    }
  }
  return false;
}

namespace {

// The decoder of the first converter that knows the conversion, and that converter's name: for
// a multi-byte code page its table of cvhost's first.
std::unique_ptr<TextDecoder> MakeConversionDecoder(const plaintext::TextConversion& conversion,
                                                   bool multiByte, std::string* name) {
  if (conversion.utf8) {
    if (name != nullptr) *name = "built in (UTF-8)";
    return std::make_unique<Utf8Decoder>();
  }
  if (multiByte) {
    if (std::unique_ptr<TextDecoder> decoder = kMultiByteTableConverter.makeStream(conversion)) {
      if (name != nullptr) *name = kMultiByteTableConverter.name(conversion);
      return decoder;
    }
  }
  for (const SystemConverter& converter : SystemConverters()) {
    std::unique_ptr<TextDecoder> decoder;
    if (multiByte) {
      decoder = converter.makeStream(conversion);
    } else {
      ByteEntries entries;
      if (converter.fillTable(conversion, entries)) {
        SettleTable(conversion, entries);
        decoder = MakeByteTableDecoder(entries);
      }
    }
    if (decoder) {
      if (name != nullptr) *name = converter.name(conversion);
      return decoder;
    }
  }
  return nullptr;
}

std::unique_ptr<TextDecoder> MakeCodePageDecoder(int codePage,
                                                 const plaintext::TextConversion* chosen) {
  const std::optional<CodePage> page = FindCodePage(codePage);
  if (!page) NoConverter(codePage, chosen);
  const plaintext::TextConversion& conversion = chosen != nullptr ? *chosen : *page->conversion;
  std::unique_ptr<TextDecoder> decoder =
      MakeConversionDecoder(conversion, page->multiByte, nullptr);
  if (!decoder) NoConverter(codePage, &conversion);
  return decoder;
}

}  // namespace

std::unique_ptr<TextDecoder> MakeByteTableDecoder(const ByteEntries& entries) {
  return std::make_unique<ByteTableDecoder>(entries);
}

std::string ConverterFor(const plaintext::TextConversion& conversion, bool multiByte) {
  std::string name;
  if (MakeConversionDecoder(conversion, multiByte, &name)) return name;
  if (conversion.none != nullptr) return std::string("none: ") + conversion.none;
  return "none on this system";
}

std::unique_ptr<TextDecoder> MakeTextDecoder(int encoding, int codePage,
                                             const plaintext::TextConversion* conversion) {
  switch (static_cast<StoredEncoding>(encoding)) {
    case StoredEncoding::kUtf8:
      return std::make_unique<Utf8Decoder>();
    case StoredEncoding::kUtf16Le:
      return std::make_unique<Utf16LeDecoder>();
    case StoredEncoding::kCodePage:
      return MakeCodePageDecoder(codePage, conversion);
  }
  throw ToolError(kExitReaderFailure,
                  "a run gives text encoding " + std::to_string(encoding) +
                      ", which the host does not know (0 UTF-8, 1 UTF-16, 2 code page)");
}

}  // namespace cvhost
