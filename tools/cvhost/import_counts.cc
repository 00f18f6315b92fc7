/*
 * Predicts how the reader will decode an input and counts, on the raw bytes, what that decoding
 * loses. ExpectEncoding turns the mark and the options into an encoding and a code page, and
 * ScanFormOf and UndefinedUpperBytes turn those into settings for the scan. An ImportCounts built
 * from them is fed through Bytes and closed with Finish before its results are read. Its counted_
 * keeps re-read bytes from counting twice, and its gap_ makes the optional results come back empty
 * once bytes were skipped.
 */
#include "tools/cvhost/import_counts.h"

#include <cstring>

#include "host/preferences.h"
#include "hostside/preference_access.h"
#include "hostside/text_facts/byte_order_mark.h"
#include "tools/cvhost/code_pages.h"
#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {
namespace {

// The catalogue entry of a character-set name, as the reader looks it up: an exact name, else
// entry 0.
const plaintext::CatalogueRow& RowNamed(const std::optional<std::string>& name) {
  if (name) {
    for (const plaintext::CatalogueRow& row : plaintext::kCatalogue) {
      for (const plaintext::CatalogueRowName& entry : row.names) {
        if (entry.name != nullptr && *name == entry.name) return row;
      }
    }
  }
  return plaintext::kCatalogue[0];
}

}  // namespace

ExpectedEncoding ExpectEncoding(const std::string& head, CVPreferenceList* list) {
  const cvhostside::ByteOrderMark mark = cvhostside::ReadByteOrderMark(head);
  ExpectedEncoding e;
  e.markLength = mark.length;
  switch (mark.kind) {
    case cvhostside::MarkKind::kUtf16Le:
      e.encoding = InputEncoding::kUtf16Le;
      break;
    case cvhostside::MarkKind::kUtf16Be:
      e.encoding = InputEncoding::kUtf16Be;
      break;
    case cvhostside::MarkKind::kUtf8:
      e.encoding = InputEncoding::kUtf8;
      break;
    case cvhostside::MarkKind::kNone:
      break;
  }
  std::optional<std::string> charset, platform;
  if (list != nullptr) {
    if (CVPreference* p =
            cvhostside::FindPreference(list, 1000, cvhostside::PreferenceKind::kEnumeration)) {
      charset = cvhostside::CurrentText(*p);
    }
    if (CVPreference* p =
            cvhostside::FindPreference(list, 2000, cvhostside::PreferenceKind::kEnumeration)) {
      platform = cvhostside::CurrentText(*p);
    }
  }
  e.codePage = RowNamed(charset).codePage;
  // The code page is set before this return because it follows the character set even when the
  // stream is too short for the options to override the mark.
  if (head.size() < 2 || list == nullptr) return e;
  // The options override the mark (never the bytes skipped).
  if (charset == plaintext::kCatalogue[1].names[0].name) {
    // An unset platform compares unequal to the name, so it gives little-endian, just as an unset
    // charset matches neither branch and leaves the mark's encoding.
    e.encoding = platform == "Macintosh" ? InputEncoding::kUtf16Be : InputEncoding::kUtf16Le;
  } else if (charset == plaintext::kCatalogue[2].names[0].name) {
    e.encoding = InputEncoding::kUtf8;
  }
  return e;
}

cvhostside::ScanForm ScanFormOf(InputEncoding encoding, int codePage,
                                const plaintext::TextConversion* conversion) {
  switch (encoding) {
    case InputEncoding::kUtf8:
      return cvhostside::ScanForm::kUtf8;
    case InputEncoding::kUtf16Le:
      return cvhostside::ScanForm::kUtf16Le;
    case InputEncoding::kUtf16Be:
      return cvhostside::ScanForm::kUtf16Be;
    case InputEncoding::kCodePage:
      break;
  }
  const std::optional<CodePage> page = FindCodePage(codePage);
  if (page && page->multiByte) return cvhostside::ScanForm::kMultiByte;
  // A conversion passed in wins over the page's own. The multi-byte test comes first, so it cannot
  // change the form of a multi-byte page.
  if (conversion == nullptr && page) conversion = page->conversion;
  // Code page 54 in 8-bit text is UTF-8, and the text output decodes it so.
  if (conversion != nullptr && conversion->utf8) return cvhostside::ScanForm::kUtf8;
  return cvhostside::ScanForm::kSingleByte;
}

std::optional<cvhostside::UpperByteSet> UndefinedUpperBytes(
    int codePage, const plaintext::TextConversion* conversion) {
  const std::optional<CodePage> page = FindCodePage(codePage);
  if (!page || page->multiByte) return std::nullopt;
  if (conversion == nullptr) conversion = page->conversion;
  if (conversion == nullptr) return std::nullopt;
  ByteEntries entries;
  if (!FillByteTable(*conversion, entries)) return std::nullopt;
  cvhostside::UpperByteSet undefined;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const ByteEntry& entry = entries[b];
    // A byte is undefined when the table gives it no code point or only U+FFFD itself; a longer
    // entry that contains U+FFFD still counts as defined.
    if (entry.count == 0 || (entry.count == 1 && entry.codePoints[0] == 0xFFFD)) {
      undefined.Add(static_cast<std::uint8_t>(b));
    }
  }
  return undefined;
}

ImportCounts::ImportCounts(ExpectedEncoding expected, cvhostside::ScanForm form,
                           const cvhostside::UpperByteSet* undefined, bool counts)
    : expected_(expected), counts_(counts), counted_(expected.markLength), scan_(form, undefined) {}

void ImportCounts::JudgeUtf8() {
  // Has to run before the first Bytes call, since this scan sees only what arrives after it is
  // created.
  utf8_.emplace(cvhostside::ScanForm::kUtf8, nullptr, cvhostside::ScanGoal::kVerdict);
}

void ImportCounts::Bytes(unsigned long long position, const std::uint8_t* data, std::size_t size) {
  // With a 3-byte mark counted_ starts at 3. A block of 10 bytes at 0 skips 3, scans 7 and moves
  // counted_ to 10; a seek back that reads 8 bytes at 5 then skips 5 and scans only the 3 new
  // ones.
  const unsigned long long end = position + size;
  if (end <= counted_) return;  // read before, or the mark
  if (position > counted_) {
    // The reader skipped bytes: the counts would miss them.
    gap_ = true;
    counted_ = end;
    return;
  }
  if (gap_) return;
  const std::size_t skip = static_cast<std::size_t>(counted_ - position);
  if (counts_) scan_.Add(data + skip, size - skip);
  if (utf8_) utf8_->Add(data + skip, size - skip);
  counted_ = end;
}

void ImportCounts::Finish() {
  scan_.Finish();
  if (utf8_) utf8_->Finish();
}

std::optional<unsigned long long> ImportCounts::Replacements() const {
  if (gap_ || !counts_) return std::nullopt;
  return scan_.IllFormed();
}

std::optional<unsigned long long> ImportCounts::FirstIllFormed() const {
  if (gap_ || !counts_ || !scan_.FirstIllFormed()) return std::nullopt;
  // The scan's offsets start at 0 after the mark, so its offset 4 behind a 3-byte mark is offset 7
  // in the input.
  return expected_.markLength + *scan_.FirstIllFormed();
}

std::optional<unsigned long long> ImportCounts::OddFinalByte() const {
  if (gap_ || !counts_ || !scan_.OddFinalByte()) return std::nullopt;
  return expected_.markLength + *scan_.OddFinalByte();
}

std::optional<bool> ImportCounts::LooksLikeUtf8() const {
  if (gap_ || !utf8_) return std::nullopt;
  // Pure ASCII is well-formed UTF-8 too but tells nothing about the encoding, so it gives false.
  return utf8_->WellFormed() && utf8_->NonAscii();
}

}  // namespace cvhost
