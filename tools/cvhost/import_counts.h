// What an import's input holds that its text does not keep as it is, counted on the input bytes
// as the reader reads them (a tap on the input stream, while the bytes are still in the cache):
// the control characters the reader drops and the ill-formed pieces that become U+FFFD in the
// text output. Each byte position is counted once, from the first byte after the byte-order
// mark on; a seek back re-reads nothing twice. Used by import for the summary and --strict.
#ifndef CORVANE_TOOLS_CVHOST_IMPORT_COUNTS_H_
#define CORVANE_TOOLS_CVHOST_IMPORT_COUNTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "options/catalogue_names.h"

#include "tools/cvhost/input_file.h"

class CVPreferenceList;

namespace cvhost {

// How the reader reads the input's text, as the byte-order mark and the options decide.
enum class InputEncoding { kUtf8, kUtf16Le, kUtf16Be, kCodePage };

struct ExpectedEncoding {
  InputEncoding encoding = InputEncoding::kCodePage;
  unsigned markLength = 0;  // bytes of the byte-order mark, which the reader skips
};

// The encoding the reader chooses for a stream that starts with `head` (its first bytes, at
// least 3 where the stream has them), with the options of `list` (null: no preference list).
ExpectedEncoding ExpectEncoding(const std::string& head, CVPreferenceList* list);

// For a single-byte code page, which bytes from 0x80 on (indexed by byte - 0x80) it leaves
// undefined, which the text output writes as U+FFFD; none for a multi-byte code page or one no
// converter has. Decoded as `conversion` says when one is given (--charset's), else as the code
// page's first catalogue entry says, as the text output does.
std::optional<std::array<bool, 128>> UndefinedUpperBytes(
    int codePage, const plaintext::TextConversion* conversion = nullptr);

class ImportCounts : public InputFile::Tap {
 public:
  explicit ImportCounts(ExpectedEncoding expected);
  void Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) override;
  // The end of the input: a sequence it cuts is ill-formed.
  void Finish();

  // Control characters (1 to 31 but tab, line feed, return and 28) the reader drops.
  unsigned long long DroppedControls() const { return dropped_; }
  // Ill-formed pieces in UTF-8 and UTF-16 input; in code-page text, the bytes from 0x80 on that
  // `undefined` marks (indexed by byte - 0x80) as bytes the code page does not define, or
  // none without that table (a multi-byte code page). None when the reader skipped bytes this
  // tap did not see.
  std::optional<unsigned long long> Replacements(const std::array<bool, 128>* undefined) const;
  InputEncoding Encoding() const { return expected_.encoding; }
  // The reader read every byte in order from the mark on (no gap the counts would miss).
  bool Whole() const { return !gap_; }

  // Whether UTF-8 and UTF-16 are checked 64 and 32 bytes at a time with AVX2 where the
  // processor has it (the default), or byte by byte; the counts are the same. For tests and
  // measurements.
  static void UseBlocks(bool blocks);

 private:
  void Count(const std::uint8_t* data, std::size_t size);
  void CountBytes(const std::uint8_t* data, std::size_t size);
  void CountUnits(const std::uint8_t* data, std::size_t size);
  void Utf8Byte(std::uint8_t byte);
  void Utf8Bytes(const std::uint8_t* data, std::size_t size, bool countDropped);
  void Remember(const std::uint8_t* data, std::size_t size);
  void TakeStateFromTail();
  void Unit(std::uint16_t unit);

  ExpectedEncoding expected_;
  unsigned long long counted_;  // the positions before this one have been counted
  bool gap_ = false;
  unsigned long long dropped_ = 0;
  unsigned long long illFormed_ = 0;
  // UTF-8: continuation bytes still needed and the range of the next one.
  unsigned needs_ = 0;
  std::uint8_t low_ = 0x80, high_ = 0xBF;
  // The last 32 bytes counted, as read; after a block that checked well-formed the state above
  // is stale (`fromTail_`) and is taken from them when the bytes are next counted one by one.
  std::uint8_t tail_[32] = {};
  bool fromTail_ = false;
  // UTF-16: a byte of a unit cut by a read, and a high surrogate waiting for its partner.
  std::optional<std::uint8_t> oddByte_;
  bool highSurrogate_ = false;
  // Single-byte code pages: how often each byte from 0x80 on occurs.
  std::array<unsigned long long, 128> upper_ = {};
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_IMPORT_COUNTS_H_
