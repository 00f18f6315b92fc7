// Benchmarks of the text normaliser: a 512 KiB slice of 8-bit or 16-bit text of several kinds,
// with the default options and with every option on, on each code path the processor has.
//
// Normalising works in place and destroys its input, so every iteration first copies the
// slice from a pristine buffer. That copy is included in the Normalize figures; the Copy
// benchmarks measure it alone, so both the total and the copy's share are visible.
//
// With --slices_from=FILE, the NormalizeFile benchmarks run on the first 32 slices of 512 KiB
// of FILE instead, taken as an import takes them: UTF-16 after the mark FF FE or FE FF
// (big-endian read swapped by the normaliser), else bytes after any UTF-8 mark. Each slice is
// copied into the work buffer as read() would leave it, and only the normaliser's own time is
// counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "text/normalize.h"
#include "text/normalize_paths.h"

namespace {

using plaintext::NormalizeOptions;
using plaintext::normalize_detail::kNormalizePaths;
using plaintext::normalize_detail::NormalizeBytesOn;
using plaintext::normalize_detail::NormalizePath;
using plaintext::normalize_detail::NormalizeUnitsOn;

constexpr std::size_t kSliceBytes = 524288;

enum class Kind { kAscii, kCjk, kCrLf, kLf, kCr, kControls };

struct KindInfo {
  Kind kind;
  const char* name;
};

constexpr KindInfo kKinds[] = {{Kind::kAscii, "ascii"}, {Kind::kCjk, "cjk"},
                               {Kind::kCrLf, "crlf"},   {Kind::kLf, "lf"},
                               {Kind::kCr, "cr"},       {Kind::kControls, "controls"}};

// Prose-like text of the kind, as units (bytes for 8-bit text, code units for 16-bit text):
// words of 1 to 9 letters and single spaces, lines of about 70 units, a double space now
// and then. ascii has no line ends at all; cjk has words of high units (Shift-JIS-like lead and
// trail bytes for 8-bit, ideographs for 16-bit) and CR LF line ends; controls has CR LF line
// ends and a dropped control every 12 units or so.
std::vector<std::uint16_t> Text(Kind kind, bool wide, std::size_t units) {
  std::mt19937 random(7);
  const auto below = [&](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random);
  };
  std::vector<std::uint16_t> text;
  std::size_t lineStart = 0;
  std::size_t sinceControl = 0;
  while (text.size() < units) {
    for (unsigned letters = 1 + below(9); letters > 0; --letters) {
      if (kind != Kind::kCjk) {
        text.push_back(static_cast<std::uint16_t>('a' + below(26)));
      } else if (wide) {
        text.push_back(static_cast<std::uint16_t>(0x4e00 + below(0x5000)));
      } else {
        text.push_back(static_cast<std::uint16_t>(0x81 + below(0x1f)));
        text.push_back(static_cast<std::uint16_t>(0x41 + below(0xbc)));
      }
    }
    if (kind == Kind::kControls && (sinceControl += 7) >= 12) {
      text.push_back(below(2) == 0 ? 0x0c : 0x1b);
      sinceControl = 0;
    }
    if (text.size() - lineStart < 70 || kind == Kind::kAscii) {
      text.push_back(' ');
      if (below(16) == 0) text.push_back(' ');
      continue;
    }
    switch (kind) {
      case Kind::kLf:
        text.push_back('\n');
        break;
      case Kind::kCr:
        text.push_back('\r');
        break;
      default:
        text.push_back('\r');
        text.push_back('\n');
        break;
    }
    lineStart = text.size();
  }
  text.resize(units);
  return text;
}

NormalizeOptions AllOptions() {
  NormalizeOptions options;
  options.removeLineEndReturns = true;
  options.removeParagraphReturns = true;
  options.spacesToTab = true;
  options.spacesToTabCount = 3;
  options.shiftJisSpaces = true;
  return options;
}

void Normalize8(benchmark::State& state, Kind kind, NormalizeOptions options, NormalizePath path) {
  const std::vector<std::uint16_t> units = Text(kind, false, kSliceBytes);
  const std::vector<std::uint8_t> pristine(units.begin(), units.end());
  std::vector<std::uint8_t> work(kSliceBytes);
  std::size_t kept = 0;
  for (auto _ : state) {
    std::memcpy(work.data(), pristine.data(), kSliceBytes);
    kept = NormalizeBytesOn(path, work.data(), kSliceBytes, options);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSliceBytes);
  state.counters["kept"] = static_cast<double>(kept) / kSliceBytes;
}

void Normalize16(benchmark::State& state, Kind kind, NormalizeOptions options, NormalizePath path) {
  const std::vector<std::uint16_t> pristine = Text(kind, true, kSliceBytes / 2);
  std::vector<std::uint16_t> work(kSliceBytes / 2);
  std::size_t kept = 0;
  for (auto _ : state) {
    std::memcpy(work.data(), pristine.data(), kSliceBytes);
    kept = NormalizeUnitsOn(path, work.data(), kSliceBytes / 2, options);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSliceBytes);
  state.counters["kept"] = static_cast<double>(kept) / (kSliceBytes / 2);
}

// The copy that every Normalize iteration makes first, on its own.
void Copy(benchmark::State& state) {
  const std::vector<std::uint8_t> pristine(kSliceBytes, 'a');
  std::vector<std::uint8_t> work(kSliceBytes);
  for (auto _ : state) {
    std::memcpy(work.data(), pristine.data(), kSliceBytes);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSliceBytes);
}

// Slices of a real file: bytes, or 16-bit units, big-endian when `swapped`.
struct FileSlices {
  bool wide = false;
  bool swapped = false;
  std::vector<std::vector<std::uint8_t>> slices;
};

FileSlices ReadSlices(const std::string& path) {
  constexpr std::size_t kSlices = 32;
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> text(kSliceBytes * kSlices + 3);
  file.read(reinterpret_cast<char*>(text.data()), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  FileSlices result;
  std::size_t start = 0;
  if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) {
    result.wide = true;
    start = 2;
  } else if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF) {
    result.wide = result.swapped = true;
    start = 2;
  } else if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
    start = 3;
  }
  while (text.size() - start >= kSliceBytes && result.slices.size() < kSlices) {
    std::vector<std::uint8_t> slice(
        text.begin() + static_cast<std::ptrdiff_t>(start),
        text.begin() + static_cast<std::ptrdiff_t>(start + kSliceBytes));
    result.slices.push_back(std::move(slice));
    start += kSliceBytes;
  }
  return result;
}

void NormalizeFile(benchmark::State& state, const FileSlices* file, NormalizeOptions options,
                   NormalizePath path) {
  // 16-bit units need their alignment, so the work buffer is one of them.
  std::vector<std::uint16_t> work(kSliceBytes / 2);
  auto* bytes = reinterpret_cast<std::uint8_t*>(work.data());
  std::size_t next = 0;
  double kept = 0;
  options.swapBytes = file->swapped;
  for (auto _ : state) {
    std::memcpy(bytes, file->slices[next].data(), kSliceBytes);
    next = (next + 1) % file->slices.size();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t count = file->wide
                                  ? NormalizeUnitsOn(path, work.data(), kSliceBytes / 2, options)
                                  : NormalizeBytesOn(path, bytes, kSliceBytes, options);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    kept += static_cast<double>(count);
  }
  // The share of the input kept, over all slices run.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSliceBytes);
  state.counters["kept"] = kept / static_cast<double>(state.iterations()) /
                           static_cast<double>(file->wide ? kSliceBytes / 2 : kSliceBytes);
}

// Both return options and spaces to tab with a count of 4, as the import benchmarks set them.
NormalizeOptions ImportCleanUp() {
  NormalizeOptions options;
  options.removeLineEndReturns = true;
  options.removeParagraphReturns = true;
  options.spacesToTab = true;
  options.spacesToTabCount = 4;
  return options;
}

void RegisterFile(const FileSlices* file) {
  const struct {
    NormalizeOptions options;
    const char* name;
  } optionSets[] = {{NormalizeOptions{}, "default"}, {ImportCleanUp(), "all"}};
  for (const auto& options : optionSets) {
    for (const auto& path : kNormalizePaths) {
      if (!path.Runs()) continue;
      const std::string name = std::string("NormalizeFile/") + (file->wide ? "16/" : "8/") +
                               options.name + "/" + path.name;
      benchmark::RegisterBenchmark(name.c_str(), NormalizeFile, file, options.options, path.path)
          ->UseManualTime();
    }
  }
}

void RegisterAll() {
  benchmark::RegisterBenchmark("Copy/512KiB", Copy);
  const struct {
    NormalizeOptions options;
    const char* name;
  } optionSets[] = {{NormalizeOptions{}, "default"}, {AllOptions(), "all"}};
  for (const auto& options : optionSets) {
    for (const KindInfo& kind : kKinds) {
      for (const auto& path : kNormalizePaths) {
        if (!path.Runs()) continue;
        const std::string suffix =
            std::string("/") + kind.name + "/" + options.name + "/" + path.name;
        benchmark::RegisterBenchmark(("Normalize8" + suffix).c_str(), Normalize8, kind.kind,
                                     options.options, path.path);
        benchmark::RegisterBenchmark(("Normalize16" + suffix).c_str(), Normalize16, kind.kind,
                                     options.options, path.path);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --slices_from=FILE is ours; the other arguments go to the benchmark library.
  const std::string flag = "--slices_from=";
  FileSlices file;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) {
      file = ReadSlices(argv[i] + flag.size());
      if (file.slices.empty()) {
        std::fprintf(stderr, "normalize_bench: %s: no full slice of 512 KiB\n",
                     argv[i] + flag.size());
        return 1;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (file.slices.empty()) {
    RegisterAll();
  } else {
    RegisterFile(&file);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
