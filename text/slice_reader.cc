// The slice reader: the input in slices of at most 512 KiB, each cut where cutting changes
// nothing (text/slice_cut.h), cleaned in place (big-endian UTF-16 read swapped by the
// normaliser) and stored as one child story.
#include "host/stream.h"
#include "options/catalogue.h"
#include "reader/plain_text_reader.h"
#include "text/normalize.h"
#include "text/slice_cut.h"
#include "text/stream_reading.h"

namespace plaintext {
namespace {

constexpr unsigned kExtraPieceSize = 32768;
// A code-page slice with no place to cut is extended while it ends inside a character, by at
// most this many pieces, so that one child story stays bounded whatever the input.
constexpr int kMaxExtraPieces = 16;

// A stream that fails to read fails the import; its end is the end of the input.
unsigned ReadOrFail(CVStream* stream, void* buffer, unsigned count) {
  const long n = ReadFully(stream, buffer, count);
  if (n < 0) throw InputFailure();
  return static_cast<unsigned>(n);
}

NormalizeOptions CleanUpOptions(const ImportOptions& import, std::uint32_t textControlMask) {
  NormalizeOptions options;
  options.textControlMask = textControlMask;
  options.removeLineEndReturns = import.removeLineEndReturns;
  options.removeParagraphReturns = import.removeParagraphReturns;
  options.spacesToTab = import.spacesToTab;
  options.spacesToTabCount = import.spacesToTabCount;
  options.shiftJisSpaces = import.characterSet == kCharacterSetShiftJis;
  return options;
}

}  // namespace

void PlainTextReader::ProcessNextSlice() {
  ClearSliceState();
  ReadSlice();
  FinishSlice();
}

void PlainTextReader::ReadSlice() {
  unsigned n = ReadOrFail(stream, textBuffer, kTextBufferSize);
  if (n == 0) return;

  bool cut = false;
  if (n == kTextBufferSize) {
    SliceCutRule rule;
    rule.encoding = encoding;
    rule.bigEndian = swapBytes != 0;
    rule.shiftJisSpaces = importOptions->characterSet == kCharacterSetShiftJis;
    rule.textControlMask = textControlMask;
    const SliceCut choice = ChooseSliceCut(textBuffer, n, rule);
    if (choice.bytes < n) {
      // The next slice starts right after the cut.
      const long after = stream->Tell();
      if (after < 0) throw InputFailure();
      if (stream->Seek(after - static_cast<long>(n) + static_cast<long>(choice.bytes),
                       kCVSeekFromStart) != 0) {
        throw InputFailure();
      }
      n = static_cast<unsigned>(choice.bytes);
      cut = true;
    }
  }

  if (encoding == kEncodingUtf16) {
    NormalizeText16(reinterpret_cast<std::uint16_t*>(textBuffer), static_cast<std::int32_t>(n / 2));
  } else {
    std::uint8_t last = textBuffer[n - 1];
    NormalizeText8(textBuffer, static_cast<std::int32_t>(n));
    // Code-page text that could not be cut is extended while it ends inside a character.
    for (int piece = 0;
         encoding == kEncodingCodePage && !cut && last > 0x80 && piece < kMaxExtraPieces; ++piece) {
      n = ReadOrFail(stream, textBuffer, kExtraPieceSize);
      if (n == 0) break;
      last = textBuffer[n - 1];
      NormalizeText8(textBuffer, static_cast<std::int32_t>(n));
    }
  }
  EmitCharacterRun();
}

void PlainTextReader::NormalizeText8(std::uint8_t* text, std::int32_t count) {
  const std::size_t kept = NormalizeBytes(text, static_cast<std::size_t>(count),
                                          CleanUpOptions(*importOptions, textControlMask));
  AppendText8(text, static_cast<std::int32_t>(kept));
}

void PlainTextReader::NormalizeText16(std::uint16_t* text, std::int32_t count) {
  NormalizeOptions options = CleanUpOptions(*importOptions, textControlMask);
  options.swappedUnits = SwapBytes();
  const std::size_t kept = NormalizeUnits(text, static_cast<std::size_t>(count), options);
  AppendText16(text, static_cast<std::int32_t>(kept));
}

}  // namespace plaintext
