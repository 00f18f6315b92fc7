// Benchmarks of cvhost's text decoders: 4 MiB of pure ASCII, of mixed-script UTF-8 (ASCII words
// with "Straße", "naïve" and "日本語") and of the same text in UTF-16 little-endian, decoded into
// a sink that writes to /dev/null, with LF line ends, on each set of loops the processor has.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/output_sink.h"

namespace {

using cvhost::DecoderLoops;

constexpr std::size_t kBytes = 4 << 20;

// Lines of words with CRs, as a module stores them.
std::string Text(bool mixed) {
  const std::vector<std::string> ascii = {"the", "plain", "text", "reader", "story", "slice"};
  const std::vector<std::string> other = {
      "Stra\xc3\x9f"
      "e",
      "na\xc3\xaf"
      "ve",
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"};
  std::string text;
  for (unsigned k = 0; text.size() < kBytes; ++k) {
    text += mixed && k % 3 == 0 ? other[k / 3 % other.size()] : ascii[k % ascii.size()];
    text += k % 12 == 11 ? '\r' : ' ';
  }
  return text;
}

std::string Utf16(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    std::uint32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < length; ++k)
      cp = cp << 6 | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
    i += length;
  }
  return out;
}

void Decode(benchmark::State& state, int encoding, const std::string& input) {
  const auto loops = static_cast<DecoderLoops>(state.range(0));
  if (loops > cvhost::BestDecoderLoops()) {
    state.SkipWithError("loops not available on this processor");
    return;
  }
  cvhost::UseDecoderLoops(loops);
  const int fd = open("/dev/null", O_WRONLY);
  {
    cvhost::OutputSink sink(fd, "/dev/null");
    cvhost::Utf8Output out(sink, cvhost::LineEnds::kLf);
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    for (auto _ : state) {
      auto decoder = cvhost::MakeTextDecoder(encoding, 0);
      decoder->Decode(data, input.size(), out);
      decoder->Finish(out);
    }
    sink.Finish();
  }
  close(fd);
  cvhost::UseDecoderLoops(cvhost::BestDecoderLoops());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Ascii(benchmark::State& state) {
  static const std::string input = Text(false);
  Decode(state, 0, input);
}
void MixedUtf8(benchmark::State& state) {
  static const std::string input = Text(true);
  Decode(state, 0, input);
}
void MixedUtf16(benchmark::State& state) {
  static const std::string input = Utf16(Text(true));
  Decode(state, 1, input);
}

// Arguments: 0 scalar, 1 SSE2, 2 AVX2.
BENCHMARK(Ascii)->DenseRange(0, 2);
BENCHMARK(MixedUtf8)->DenseRange(0, 2);
BENCHMARK(MixedUtf16)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
