// Benchmarks of the pieces of one slice, with the reader linked in directly (plaintext_core):
//   ProcessNextSlice  one full 512 KiB slice: read from a memory stream, cut, swap, normalise,
//                     store into a new child story and cover it with its run; the story of the
//                     slice before is released first, as in an import;
//   SliceCut          the choice of the cut alone, on the same slices; the one without any
//                     line end is the slowest case (the scan runs through the whole slice);
//   TransferBytes     the stand-in framework's side: a new transfer-bytes store taking one
//                     512 KiB Write and released again.
// Throughput is in bytes of input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/text_buffer.h"
#include "bench/import_host.h"
#include "host/preferences.h"
#include "host/standin/control.h"
#include "host/standin/resources.h"
#include "host/standin/streams.h"
#include "host/stream.h"
#include "reader/plain_text_reader.h"
#include "text/slice_cut.h"

extern "C" CVReader* GetReader();

namespace {

using cvbench::CleanUp;
using cvbench::TextKind;
using plaintext::PlainTextReader;

constexpr std::size_t kSliceBytes = plaintext::kTextBufferSize;

std::size_t MarkBytes(TextKind kind) {
  switch (kind) {
    case TextKind::kUtf8CrLf:
    case TextKind::kUtf8Lf:
    case TextKind::kUtf8OneLine:
      return 3;
    case TextKind::kUtf16Le:
    case TextKind::kUtf16Be:
      return 2;
    case TextKind::kCodePage:
      break;
  }
  return 0;
}

void ProcessNextSlice(benchmark::State& state, TextKind kind, CleanUp cleanUp) {
  cvstandin::ResetFramework();
  cvstandin::SetResourceModuleContaining(reinterpret_cast<const void*>(&GetReader));
  auto* reader = static_cast<PlainTextReader*>(GetReader());
  if (reader == nullptr) {
    state.SkipWithError("no reader");
    return;
  }
  // Twice a slice, so that the first slice is full and is cut.
  cvstandin::MemoryStream stream(cvbench::MakeText(kind, 2 * kSliceBytes));
  CVPreferenceList* list = new CVPreferenceList;
  if (list == nullptr) {
    state.SkipWithError("no memory for the preference list");
    return;
  }
  reader->GetImportPrefs(&stream, list);
  if (!cvbench::ApplyCleanUp(list, cleanUp)) {
    state.SkipWithError("the reader offers no clean-up options");
    delete list;
    return;
  }
  reader->Init(&stream, list);
  const long start = static_cast<long>(MarkBytes(kind));
  long consumed = 0;
  for (auto _ : state) {
    stream.Seek(start, kCVSeekFromStart);
    reader->ProcessNextSlice();
    consumed = stream.Tell() - start;
  }
  reader->Reset();
  delete list;
  if (consumed <= 0 || consumed > static_cast<long>(kSliceBytes)) {
    state.SkipWithError("the slice read nothing or too much");
    return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * consumed);
}

// A full slice of `kind` as it lies in the input, after the mark.
std::vector<std::uint8_t> Slice(TextKind kind) {
  std::vector<std::uint8_t> text = cvbench::MakeText(kind, 2 * kSliceBytes);
  const auto begin = text.begin() + static_cast<std::ptrdiff_t>(MarkBytes(kind));
  return std::vector<std::uint8_t>(begin, begin + kSliceBytes);
}

void SliceCut(benchmark::State& state, std::vector<std::uint8_t> slice,
              plaintext::SliceRules rule) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = plaintext::ChooseSliceCut(slice.data(), slice.size(), rule).bytes;
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["kept"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(slice.size()));
}

plaintext::SliceRules Rule(TextKind kind) {
  plaintext::SliceRules rule;
  switch (kind) {
    case TextKind::kUtf8CrLf:
    case TextKind::kUtf8Lf:
    case TextKind::kUtf8OneLine:
      rule.encoding = plaintext::Encoding::kUtf8;
      break;
    case TextKind::kUtf16Le:
    case TextKind::kUtf16Be:
      rule.encoding = plaintext::Encoding::kUtf16;
      rule.swapBytes = kind == TextKind::kUtf16Be;
      break;
    case TextKind::kCodePage:
      rule.encoding = plaintext::Encoding::kCodePage;
      break;
  }
  return rule;
}

void TransferBytes(benchmark::State& state) {
  const std::vector<std::uint8_t> slice = Slice(TextKind::kUtf8CrLf);
  for (auto _ : state) {
    auto* bytes = new CVMemXferBytes;
    if (bytes->Write(slice.data(), static_cast<unsigned>(slice.size())) != slice.size()) {
      state.SkipWithError("the store took fewer bytes");
      delete bytes;
      return;
    }
    benchmark::DoNotOptimize(bytes->GetData());
    delete bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(slice.size()));
}

int RegisterAll() {
  for (const cvbench::TextKindInfo& info : cvbench::kTextKinds) {
    for (const CleanUp cleanUp : {CleanUp::kDefault, CleanUp::kAll}) {
      const std::string name = std::string("ProcessNextSlice/") + info.name + "/" +
                               (cleanUp == CleanUp::kDefault ? "default" : "all");
      benchmark::RegisterBenchmark(name.c_str(), ProcessNextSlice, info.kind, cleanUp);
    }
  }
  for (const cvbench::TextKindInfo& info : cvbench::kTextKinds) {
    benchmark::RegisterBenchmark((std::string("SliceCut/") + info.name).c_str(), SliceCut,
                                 Slice(info.kind), Rule(info.kind));
  }
  benchmark::RegisterBenchmark("TransferBytes/write-512KiB", TransferBytes);
  return 0;
}
[[maybe_unused]] const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
