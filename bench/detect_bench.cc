// cvhost's charset detection on inputs of 64 MiB made by repeating a held-out sample of a set
// (tests/tools/detect_samples.tsv), in memory: bytes per second of what it reads (the
// "bytes_per_second" column: the start, all of UTF-8 and the windows of the rest), and of the
// whole input ("input_per_second").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cvhost/detect/charset_detector.h"

namespace {

// Scans the tab-separated table and decodes the first row whose set and language match exactly and
// whose kind is "long". The result is empty when no row matches, and also when the file can't be
// opened, because the first getline then fails.
std::vector<std::uint8_t> SampleOfSet(const std::string& set, const std::string& language) {
  std::ifstream file(CV_SOURCE_DIR "/tests/tools/detect_samples.tsv");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string name, lang, package, kind, hex;
    std::getline(fields, name, '\t');
    std::getline(fields, lang, '\t');
    std::getline(fields, package, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, hex, '\t');
    if (name != set || lang != language || kind != "long") continue;
    std::vector<std::uint8_t> bytes;
    // Two hex digits make one byte, so "C3A9" gives 0xC3 and 0xA9. The test on i + 1 leaves out an
    // odd last character, such as a CR at the end of the line.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  }
  return {};
}

void Detect(benchmark::State& state, const char* set, const char* language) {
  const std::vector<std::uint8_t> seed = SampleOfSet(set, language);
  if (seed.empty()) {
    state.SkipWithError("no sample");
    return;
  }
  const std::size_t size = std::size_t{64} << 20;
  std::vector<std::uint8_t> whole(size);
  // The last copy of the seed is cut where the buffer ends: with a 600-byte seed it contributes
  // only its first 64 bytes.
  for (std::size_t i = 0; i < size; ++i)
    whole[i] = seed[i % seed.size()];
  // Runs on over all iterations and is never set back, so it is already the total for the whole
  // run.
  unsigned long long read = 0;
  cvhost::DetectionInput input;
  input.size = size;
  // Both captures are references, so whole and read must outlive input. A request that passes the
  // end is shortened and the smaller count returned; at must not exceed the size, since the
  // subtraction is unsigned.
  input.readAt = [&whole, &read](unsigned long long at, std::uint8_t* buffer, std::size_t count) {
    const std::size_t n = std::min<std::size_t>(count, whole.size() - at);
    std::memcpy(buffer, whole.data() + at, n);
    read += n;
    return n;
  };
  // Declared outside the loop so that the last result is still there for the label, which is then
  // built outside the timed part.
  cvhost::CharsetDetection detection;
  for (auto _ : state) {
    detection = cvhost::DetectCharset(input, cvhost::PlatformHint::kPc);
    benchmark::DoNotOptimize(detection);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(read));
  // Counts the full size for each iteration, whether or not the detector read it all, so it
  // exceeds bytes_per_second when parts are skipped.
  state.counters["input_per_second"] =
      benchmark::Counter(static_cast<double>(size) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.SetLabel(cvhost::DescribeDetection(detection));
}

// Every sample of the table, each whole (about 600 bytes): what a call costs on small files.
void DetectSmall(benchmark::State& state) {
  std::ifstream file(CV_SOURCE_DIR "/tests/tools/detect_samples.tsv");
  // Decoded before the timed loop, so reading and parsing the table don't count.
  std::vector<std::vector<std::uint8_t>> samples;
  std::string line;
  std::size_t bytes = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The hex is the last field, so everything after the last tab is taken without splitting the
    // others.
    const std::string hex = line.substr(line.rfind('\t') + 1);
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    bytes += data.size();
    samples.push_back(std::move(data));
  }
  for (auto _ : state) {
    for (const std::vector<std::uint8_t>& sample : samples)
      benchmark::DoNotOptimize(cvhost::DetectCharset(sample, cvhost::PlatformHint::kPc));
  }
  // One iteration runs through all the samples, so bytes, the sum of one pass, is multiplied by
  // the iterations.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["files_per_second"] = benchmark::Counter(
      static_cast<double>(samples.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(DetectSmall);

// The second argument only names the run, here Detect/windows_cyrillic. The two strings must equal
// the table's first two columns, or the run ends with "no sample".
BENCHMARK_CAPTURE(Detect, windows_cyrillic, "Windows Cyrillic", "ru");
BENCHMARK_CAPTURE(Detect, koi8_russian, "Koi8 Russian", "ru");
BENCHMARK_CAPTURE(Detect, ansi_french, "ANSI", "fr");
BENCHMARK_CAPTURE(Detect, iso_8859_2_polish, "Central European ISO-8859-2", "pl");
BENCHMARK_CAPTURE(Detect, windows_greek, "Windows Greek", "el");
BENCHMARK_CAPTURE(Detect, shift_jis, "ShiftJis", "ja");
BENCHMARK_CAPTURE(Detect, gb18030, "GB18030", "zh_CN");
BENCHMARK_CAPTURE(Detect, big5, "Chinese Big 5", "zh_TW");
BENCHMARK_CAPTURE(Detect, ksc5601, "KSC5601", "ko");
BENCHMARK_CAPTURE(Detect, utf8, "Unicode UTF8", "ru");

}  // namespace

BENCHMARK_MAIN();
