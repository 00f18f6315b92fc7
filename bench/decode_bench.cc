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

void Decode(benchmark::State& state, DecoderLoops loops, int encoding, const std::string& input) {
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

const std::string& Input(int kind) {
  static const std::string ascii = Text(false);
  static const std::string mixed = Text(true);
  static const std::string mixed16 = Utf16(Text(true));
  return kind == 0 ? ascii : kind == 1 ? mixed : mixed16;
}

// Each input on each set of loops that the processor has, named after the list.
void RegisterAll() {
  const struct {
    const char* name;
    int encoding;
  } kinds[] = {{"Ascii", 0}, {"MixedUtf8", 0}, {"MixedUtf16", 1}};
  for (int kind = 0; kind < 3; ++kind) {
    for (const auto& loops : cvhost::kDecoderLoops) {
      if (!loops.Runs()) continue;
      const std::string name = std::string(kinds[kind].name) + "/" + loops.name;
      const DecoderLoops path = loops.path;
      const int encoding = kinds[kind].encoding;
      benchmark::RegisterBenchmark(name.c_str(), [kind, path, encoding](benchmark::State& state) {
        Decode(state, path, encoding, Input(kind));
      });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
