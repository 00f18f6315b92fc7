// Benchmarks of CanRead's core: classifying a full 64 KiB sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/recognition.h"

namespace {

using plaintext::IsPlainTextSample;
using plaintext::kSampleSize;

// Prose-like lines with CR LF line ends, cut to one sample.
std::vector<std::uint8_t> TextSample() {
  const std::string line =
      "The quick brown fox jumps over the lazy dog, and then it naps a while.\r\n";
  std::vector<std::uint8_t> sample;
  while (sample.size() < kSampleSize)
    sample.insert(sample.end(), line.begin(), line.end());
  sample.resize(kSampleSize);
  return sample;
}

// The same text as UTF-16LE without a mark: a NUL after every byte.
std::vector<std::uint8_t> Utf16Sample() {
  const std::vector<std::uint8_t> text = TextSample();
  std::vector<std::uint8_t> sample;
  for (std::size_t i = 0; sample.size() < kSampleSize; ++i) {
    sample.push_back(text[i]);
    sample.push_back(0);
  }
  return sample;
}

// A counted control (form feed) every 12 bytes: 8.3 %, just below the limit.
std::vector<std::uint8_t> ControlHeavySample() {
  std::vector<std::uint8_t> sample = TextSample();
  for (std::size_t i = 5; i < sample.size(); i += 12)
    sample[i] = '\f';
  return sample;
}

// Percent-laden text with the PostScript header and no bounding box: the string search runs
// over the whole sample.
std::vector<std::uint8_t> PercentSample() {
  const std::string header =
      "\x25\x21\x50\x53\x2d\x41\x64\x6f\x62\x65\x2d"
      "3.0\n";
  const std::string line = "%% 100% of %%Bounding lines, %%BoundingBo no colon\n";
  std::vector<std::uint8_t> sample(header.begin(), header.end());
  while (sample.size() < kSampleSize)
    sample.insert(sample.end(), line.begin(), line.end());
  sample.resize(kSampleSize);
  return sample;
}

void Classify(benchmark::State& state, std::vector<std::uint8_t> sample) {
  // The first call cuts the last byte; later calls see the same bytes.
  const bool expected = IsPlainTextSample(sample.data(), sample.size(), plaintext::kTextControlMask,
                                          plaintext::kToleratedControlMask);
  for (auto _ : state) {
    const bool result = IsPlainTextSample(sample.data(), sample.size(), plaintext::kTextControlMask,
                                          plaintext::kToleratedControlMask);
    benchmark::DoNotOptimize(result);
    if (result != expected) state.SkipWithError("answer changed between calls");
  }
  if (!expected) state.SkipWithError("sample not recognised as text");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(sample.size()));
}

BENCHMARK_CAPTURE(Classify, Text, TextSample());
BENCHMARK_CAPTURE(Classify, Utf16WithoutMark, Utf16Sample());
BENCHMARK_CAPTURE(Classify, CountedControls, ControlHeavySample());
BENCHMARK_CAPTURE(Classify, PercentSigns, PercentSample());

}  // namespace

BENCHMARK_MAIN();
