// Benchmarks of cvhost's text decoders: 4 MiB of pure ASCII, of mixed-script UTF-8 (ASCII words
// with "Straße", "naïve" and "日本語"), of the same text in UTF-16 little-endian, of Western
// European words in Windows-1252 ("café", "Straße", “quotes”) and of Russian in KOI8-R, decoded
// into a sink that writes to /dev/null, with LF line ends, on each set of loops the processor
// has.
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

// Lines of single-byte words with CRs: ASCII words and, every third word, one of `other`.
std::string CodePageText(const std::vector<std::string>& other) {
  const std::vector<std::string> ascii = {"the", "plain", "text", "reader", "story", "slice"};
  std::string text;
  for (unsigned k = 0; text.size() < kBytes; ++k) {
    text += k % 3 == 0 ? other[k / 3 % other.size()] : ascii[k % ascii.size()];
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

void Decode(benchmark::State& state, DecoderLoops loops, int encoding, int codePage,
            const std::string& input) {
  cvhost::UseDecoderLoops(loops);
  const int fd = open("/dev/null", O_WRONLY);
  {
    cvhost::OutputSink sink(fd, "/dev/null");
    cvhost::Utf8Output out(sink, cvhost::LineEnds::kLf);
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
    for (auto _ : state) {
      auto decoder = cvhost::MakeTextDecoder(encoding, codePage);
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
  static const std::string western = CodePageText({"caf\xe9",
                                                   "Stra\xdf"
                                                   "e",
                                                   "\x93quoted\x94", "na\xefve", "r\xe9sum\xe9"});
  // "текст", "чтение", "строка" in KOI8-R.
  static const std::string russian = CodePageText(
      {"\xd4\xc5\xcb\xd3\xd4", "\xde\xd4\xc5\xce\xc9\xc5", "\xd3\xd4\xd2\xcf\xcb\xc1"});
  const std::string* inputs[] = {&ascii, &mixed, &mixed16, &western, &russian};
  return *inputs[kind];
}

// Each input on each set of loops that the processor has, named after the list.
void RegisterAll() {
  // Code page 27 is the catalogue's ANSI (Windows-1252), 21 KOI8-R.
  const struct {
    const char* name;
    int encoding;
    int codePage;
  } kinds[] = {{"Ascii", 0, 0},
               {"MixedUtf8", 0, 0},
               {"MixedUtf16", 1, 0},
               {"WesternCp1252", 2, 27},
               {"RussianKoi8", 2, 21}};
  for (int kind = 0; kind < 5; ++kind) {
    for (const auto& loops : cvhost::kDecoderLoops) {
      if (!loops.Runs()) continue;
      const std::string name = std::string(kinds[kind].name) + "/" + loops.name;
      const DecoderLoops path = loops.path;
      const int encoding = kinds[kind].encoding;
      const int codePage = kinds[kind].codePage;
      benchmark::RegisterBenchmark(name.c_str(),
                                   [kind, path, encoding, codePage](benchmark::State& state) {
                                     Decode(state, path, encoding, codePage, Input(kind));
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
