// What an import's input holds that its text does not keep as it is, counted on the input bytes
// as the reader reads them (a tap on the input stream, while the bytes are still in the cache)
// by the host side's text scan (hostside/text_facts/text_scan.h): the control characters the
// reader drops, the ill-formed pieces that become U+FFFD in the text output and where the
// first one begins, and the odd final byte of UTF-16. Each byte position is counted once, from
// the first byte after the byte-order mark on; a seek back re-reads nothing twice. It can also
// judge whether code-page text is well-formed UTF-8, for the UTF-8 hint. Used by import for
// the summary, --strict and the hint.
#ifndef CORVANE_TOOLS_CVHOST_IMPORT_COUNTS_H_
#define CORVANE_TOOLS_CVHOST_IMPORT_COUNTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hostside/text_facts/text_scan.h"
#include "options/catalogue_names.h"
#include "tools/cvhost/input_file.h"

class CVPreferenceList;

namespace cvhost {

// How the reader reads the input's text, as the byte-order mark and the options decide.
enum class InputEncoding { kUtf8, kUtf16Le, kUtf16Be, kCodePage };

struct ExpectedEncoding {
  InputEncoding encoding = InputEncoding::kCodePage;
  unsigned markLength = 0;  // bytes of the byte-order mark, which the reader skips
  int codePage = 27;        // the code page of the runs (the character set's)
};

// The encoding the reader chooses for a stream that starts with `head` (its first bytes, at
// least 3 where the stream has them), with the options of `list` (null: no preference list),
// by the reader's rule: the mark decides, then for a stream of at least two bytes "Unicode
// UTF16" (big-endian on Macintosh) and "Unicode UTF8" override it; the code page follows the
// character set alone.
ExpectedEncoding ExpectEncoding(const std::string& head, CVPreferenceList* list);

// The form in which the scan reads text of `encoding` and code page `codePage`, whose text the
// text output decodes as `conversion` says (null: as the code page's first catalogue entry).
cvhostside::ScanForm ScanFormOf(InputEncoding encoding, int codePage,
                                const plaintext::TextConversion* conversion = nullptr);

// For a single-byte code page, the bytes from 0x80 on that it leaves undefined, which the text
// output writes as U+FFFD; none for a multi-byte code page or one no converter has. Decoded as
// `conversion` says when one is given (--charset's), else as the code page's first catalogue
// entry says, as the text output does.
std::optional<cvhostside::UpperByteSet> UndefinedUpperBytes(
    int codePage, const plaintext::TextConversion* conversion = nullptr);

class ImportCounts : public InputFile::Tap {
 public:
  // Counts of text read as `expected`, scanned as `form` (ScanFormOf), a single-byte code
  // page's replacements against `undefined` (null: not counted). Without `counts` only the
  // UTF-8 judgement runs.
  ImportCounts(ExpectedEncoding expected, cvhostside::ScanForm form,
               const cvhostside::UpperByteSet* undefined, bool counts = true);
  // Also judges whether the text (code-page text) is well-formed UTF-8, stopping at the first
  // ill-formed piece.
  void JudgeUtf8();
  void Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) override;
  // The end of the input: a sequence it cuts is ill-formed.
  void Finish();

  InputEncoding Encoding() const { return expected_.encoding; }
  int CodePage() const { return expected_.codePage; }
  // The reader read every byte in order from the mark on (no gap the counts would miss).
  bool Whole() const { return !gap_; }
  // Control characters (1 to 31 but tab, line feed, return and 28) the reader drops.
  unsigned long long DroppedControls() const { return scan_.DroppedControls(); }
  // Ill-formed pieces in UTF-8 and UTF-16 input; in single-byte code-page text, the bytes
  // from 0x80 on that the code page leaves undefined; none for multi-byte code-page text, or
  // when the reader skipped bytes this tap did not see.
  std::optional<unsigned long long> Replacements() const;
  // The offset in the input of the first ill-formed piece.
  std::optional<unsigned long long> FirstIllFormed() const;
  // The offset in the input of UTF-16's odd final byte, which the reader ignores.
  std::optional<unsigned long long> OddFinalByte() const;
  // JudgeUtf8: whether the text is well-formed UTF-8 with a byte from 0x80; none when not
  // judged or not seen whole.
  std::optional<bool> LooksLikeUtf8() const;

 private:
  ExpectedEncoding expected_;
  bool counts_;
  unsigned long long counted_;  // the positions before this one have been counted
  bool gap_ = false;
  cvhostside::TextScan scan_;
  std::optional<cvhostside::TextScan> utf8_;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_IMPORT_COUNTS_H_
