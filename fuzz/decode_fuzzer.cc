// cvhost's text decoders on every set of loops the processor has against the scalar loops, on
// any input: UTF-8, UTF-16 little-endian, a single-byte table and the multi-byte tables, fed in
// pieces that the input cuts, with the line-end mode it picks. The output must also be valid UTF-8:
// decoded again with LF or CR line ends, it comes out unchanged.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/output_sink.h"

namespace {

using cvhost::DecoderLoops;
using cvhost::LineEnds;

// A table with every kind of entry: bytes below 0x80 as themselves, the rest as code points
// of one to four UTF-8 bytes, a pair of code points, and U+FFFD.
cvhost::ByteEntries Table() {
  cvhost::ByteEntries entries;
  for (unsigned b = 0; b < 256; ++b) {
    entries[b] = {{b, 0}, 1};
    if (b >= 0xA0) entries[b].codePoints[0] = 0x700 + b * 61;
    if (b >= 0xF0) entries[b].codePoints[0] = 0x10000 + b * 4099;
  }
  entries[0x80] = {{'e', 0x301}, 2};
  entries[0x81] = cvhost::kReplacementEntry;
  return entries;
}

// The code pages of the multi-byte tables: Windows' and Apple's Shift-JIS, GB18030, GB2312,
// Big 5 and KSC5601.
constexpr int kMultiByteCodePages[] = {31, 32, 36, 37, 34, 40};

// Kind 3 is the multi-byte code page that `pick` chooses.
std::unique_ptr<cvhost::TextDecoder> Make(unsigned kind, std::size_t pick) {
  if (kind == 2) return cvhost::MakeByteTableDecoder(Table());
  if (kind == 3) {
    return cvhost::MakeTextDecoder(2, kMultiByteCodePages[pick % std::size(kMultiByteCodePages)]);
  }
  return cvhost::MakeTextDecoder(static_cast<int>(kind), 0);
}

// What the decoder of `kind` writes for `text` in pieces that end at `cuts`, through a file.
std::string Decode(unsigned kind, const std::vector<std::uint8_t>& text,
                   const std::vector<std::size_t>& cuts, LineEnds mode, DecoderLoops loops) {
  static std::FILE* file = std::tmpfile();
  if (file == nullptr) std::abort();
  const int fd = fileno(file);
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  cvhost::UseDecoderLoops(loops);
  {
    // A small buffer: the outputs are short, and a full-sized one per run costs more than
    // the decoding; it also makes the sink drain often.
    cvhost::OutputSink sink(fd, "the capture", 64);
    cvhost::Utf8Output out(sink, mode);
    std::unique_ptr<cvhost::TextDecoder> decoder = Make(kind, text.size());
    std::size_t from = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
      const std::size_t to = k < cuts.size() ? cuts[k] : text.size();
      // Each piece on its own, so that reading past it is caught.
      std::vector<std::uint8_t> piece(text.begin() + static_cast<long>(from),
                                      text.begin() + static_cast<long>(to));
      decoder->Decode(piece.data(), piece.size(), out);
      from = to;
    }
    decoder->Finish(out);
    sink.Finish();
  }
  std::string result(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  if (pread(fd, result.data(), result.size(), 0) != static_cast<ssize_t>(result.size())) {
    std::abort();
  }
  return result;
}

}  // namespace

// The first byte picks the decoder (low two bits; for the multi-byte tables, the text's length
// picks the table), the line-end mode (next two) and how many pieces (the rest); the next
// bytes, as many as pieces less one, say where the pieces end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned kind = data[0] % 4;
  const LineEnds mode = (data[0] >> 2) % 3 == 0   ? LineEnds::kLf
                        : (data[0] >> 2) % 3 == 1 ? LineEnds::kCr
                                                  : LineEnds::kCrLf;
  const std::size_t pieces = std::min<std::size_t>(data[0] >> 4, size - 1) + 1;
  const std::vector<std::uint8_t> text(data + pieces, data + size);
  std::vector<std::size_t> cuts;
  for (std::size_t k = 1; k < pieces; ++k)
    cuts.push_back(std::min<std::size_t>(text.size(), data[k] * text.size() / 255));
  std::sort(cuts.begin(), cuts.end());

  const std::string expected = Decode(kind, text, {}, mode, DecoderLoops::kScalar);
  for (const auto& loops : cvhost::kDecoderLoops) {
    if (!loops.Runs()) continue;
    if (Decode(kind, text, cuts, mode, loops.path) != expected) std::abort();
  }
  if (mode != LineEnds::kCrLf) {
    const std::vector<std::uint8_t> output(expected.begin(), expected.end());
    if (Decode(0, output, {}, mode, cvhost::BestDecoderLoops()) != expected) std::abort();
  }
  return 0;
}
