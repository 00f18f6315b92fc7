// Code pages through the system's converters on Windows: multi-byte code pages as a stream that
// keeps a character split between two calls itself (the system's converter keeps no state),
// single-byte ones as a table read byte by byte. Tried after the built byte tables.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "tools/cvhost/decode/decode_steps.h"
#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/utf16_units.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {
namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;
constexpr UINT kGb2312 = 20936;
constexpr UINT kAscii = 20127;

// GB18030's own encoding of U+FFFD, which is no replacement.
bool IsGb18030Replacement(const std::uint8_t* bytes) {
  return bytes[0] == 0x84 && bytes[1] == 0x31 && bytes[2] == 0xA4 && bytes[3] == 0x37;
}

bool IsEucByte(std::uint8_t byte) {
  return byte >= 0xA1 && byte <= 0xFE;
}

// The bytes of the character that starts at `bytes`: 1, 2 or 4; 0 when the `available` bytes
// end before it does.
std::size_t CharacterLength(UINT codePage, const std::uint8_t* bytes, std::size_t available) {
  const std::uint8_t lead = bytes[0];
  if (codePage == kGb18030) {
    // One byte below 80, else a lead 81..FE with one more byte, or four bytes when the second
    // is a digit 30..39.
    if (lead < 0x80 || lead == 0x80 || lead == 0xFF) return 1;
    if (available < 2) return 0;
    if (bytes[1] < 0x30 || bytes[1] > 0x39) return 2;
    return available < 4 ? 0 : 4;
  }
  if (codePage == kGb2312) {
    // EUC-CN: a lead A1..FE and one more byte (which may turn out to be no trail).
    if (!IsEucByte(lead)) return 1;
    return available < 2 ? 0 : 2;
  }
  if (!IsDBCSLeadByteEx(codePage, lead)) return 1;
  return available < 2 ? 0 : 2;
}

// A character split between two calls waits in `carry_` until its last byte comes. A character
// the system's converter cannot decode becomes U+FFFD, as with the other converters. Systems
// without GB18030 (Wine) decode it with GBK, its one- and two-byte part: each four-byte
// character then becomes U+FFFD. Systems without GB2312 (Wine) decode it with GBK held to
// GB2312's pairs of bytes A1 to FE: any other byte above 7F is ill-formed.
class WindowsStreamDecoder : public TextDecoder {
 public:
  WindowsStreamDecoder(UINT codePage, UINT converter, bool c1Controls)
      : codePage_(codePage), converter_(converter), c1Controls_(c1Controls) {}

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    while (!carry_.empty() && size > 0) {
      carry_.push_back(*data++);
      --size;
      if (CharacterLength(codePage_, carry_.data(), carry_.size()) != 0) {
        Convert(carry_.data(), carry_.size(), out);
        carry_.clear();
      }
    }
    if (!carry_.empty()) return;  // all of `data` went to a character still incomplete
    std::size_t whole = 0;
    while (whole < size) {
      const std::size_t length = CharacterLength(codePage_, data + whole, size - whole);
      if (length == 0) break;
      whole += length;
    }
    for (std::size_t done = 0; done < whole;) {
      // Pieces end on character boundaries.
      std::size_t end = done;
      while (end < whole && end - done < decode::kPiece)
        end += CharacterLength(codePage_, data + end, whole - end);
      Convert(data + done, end - done, out);
      done = end;
    }
    carry_.assign(data + whole, data + size);
  }
  void Finish(Utf8Output& out) override {
    if (!carry_.empty()) {
      out.CodePoint(decode::kReplacement);
      ++replacements_;
    }
    carry_.clear();
    units_.Finish(out);
  }
  std::optional<unsigned long long> Replacements() const override { return replacements_; }

 private:
  void Convert(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    if (converter_ != codePage_ && codePage_ == kGb2312) {
      std::size_t start = 0;
      for (std::size_t at = 0; at < size;) {
        const bool pair = at + 1 < size && IsEucByte(data[at]) && IsEucByte(data[at + 1]);
        if (pair || data[at] < 0x80) {
          at += pair ? 2 : 1;
          continue;
        }
        // A byte above 7F that begins no GB2312 pair; the byte after it is looked at anew.
        ConvertRun(data + start, at - start, out);
        units_.Unit(decode::kReplacement, out);
        ++replacements_;
        start = ++at;
      }
      ConvertRun(data + start, size - start, out);
      return;
    }
    if (converter_ != codePage_) {
      // Runs of characters the converter knows, and U+FFFD for each four-byte one.
      std::size_t start = 0;
      for (std::size_t at = 0; at < size;) {
        const std::size_t length = CharacterLength(codePage_, data + at, size - at);
        // Four bytes, or a byte above 7F alone (GBK's 80 is the euro sign, GB18030's nothing).
        if (length == 4 || (length == 1 && data[at] >= 0x80)) {
          ConvertRun(data + start, at - start, out);
          units_.Unit(decode::kReplacement, out);
          if (length != 4 || !IsGb18030Replacement(data + at)) ++replacements_;
          start = at + length;
        }
        at += length;
      }
      ConvertRun(data + start, size - start, out);
      return;
    }
    ConvertRun(data, size, out);
  }

  void ConvertRun(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    if (size == 0) return;
    const char* bytes = reinterpret_cast<const char*>(data);
    // A byte gives at most two units (a character outside the BMP takes four bytes).
    unitBuffer_.resize(2 * size);
    int units = MultiByteToWideChar(converter_, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size),
                                    unitBuffer_.data(), static_cast<int>(unitBuffer_.size()));
    if (units == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
      units = static_cast<int>(ConvertEach(data, size));
    } else if (units == 0) {
      throw ToolError(kExitReaderFailure, "code-page conversion failed: system error " +
                                              std::to_string(GetLastError()));
    }
    auto* bytes16 = reinterpret_cast<std::uint8_t*>(unitBuffer_.data());
    if (!c1Controls_) replacements_ += ReplaceC1Controls(bytes16, static_cast<std::size_t>(units));
    units_.Units(bytes16, static_cast<std::size_t>(units), out);
  }

  // A run (which ends on a character boundary) that holds characters the converter cannot
  // decode, which it would write as its default character: one character at a time into
  // `unitBuffer_`, each that fails as one U+FFFD. Returns the units.
  std::size_t ConvertEach(const std::uint8_t* data, std::size_t size) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < size;) {
      std::size_t length = CharacterLength(codePage_, data + at, size - at);
      if (length == 0) length = size - at;
      const int made = MultiByteToWideChar(converter_, MB_ERR_INVALID_CHARS,
                                           reinterpret_cast<const char*>(data + at),
                                           static_cast<int>(length), unitBuffer_.data() + units,
                                           static_cast<int>(unitBuffer_.size() - units));
      if (made > 0) {
        units += static_cast<std::size_t>(made);
      } else {
        unitBuffer_[units++] = static_cast<wchar_t>(decode::kReplacement);
        ++replacements_;
      }
      at += length;
    }
    return units;
  }

  UINT codePage_;   // how the bytes form characters
  UINT converter_;  // the system's converter that decodes them
  bool c1Controls_;
  std::vector<std::uint8_t> carry_;
  std::vector<wchar_t> unitBuffer_;
  Utf16Units units_;
  unsigned long long replacements_ = 0;
};

std::string WindowsName(const plaintext::TextConversion& conversion) {
  if (conversion.windowsCodePage == 0) return std::string();
  return "Windows code page " + std::to_string(conversion.windowsCodePage);
}

std::unique_ptr<TextDecoder> MakeWindowsStream(const plaintext::TextConversion& conversion) {
  const UINT system = static_cast<UINT>(conversion.windowsCodePage);
  const bool c1 = conversion.c1Controls;
  if (system == 0) return nullptr;
  if (IsValidCodePage(system)) return std::make_unique<WindowsStreamDecoder>(system, system, c1);
  if ((system == kGb18030 || system == kGb2312) && IsValidCodePage(kGbk)) {
    return std::make_unique<WindowsStreamDecoder>(system, kGbk, c1);
  }
  return nullptr;
}

bool FillWindowsTable(const plaintext::TextConversion& conversion, ByteEntries& entries) {
  const UINT codePage = static_cast<UINT>(conversion.windowsCodePage);
  if (codePage == 0 || !IsValidCodePage(codePage)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t units[8];
    const int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, units, 8);
    ByteEntry& entry = entries[b];
    // The system's ASCII maps bytes above 7F to letters without their high bit; they are no
    // ASCII, as for the other converters.
    const bool notAscii = codePage == kAscii && b >= 0x80;
    if (count <= 0 || notAscii ||
        !EntryFromUtf16(reinterpret_cast<const std::uint16_t*>(units), count, entry)) {
      entry = kReplacementEntry;
    }
  }
  return true;
}

}  // namespace

const SystemConverter kWindowsConverter = {WindowsName, MakeWindowsStream, FillWindowsTable};

std::span<const SystemConverter> SystemConverters() {
  static const SystemConverter kConverters[] = {kTableConverter, kWindowsConverter};
  return kConverters;
}

std::string MissingConverter(const plaintext::TextConversion&) {
  return std::string();  // the system's own converters are always there
}

}  // namespace cvhost
