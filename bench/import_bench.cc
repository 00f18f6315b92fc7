// Benchmarks of a whole import: 64 MiB of text in memory (a cvstandin::MemoryStream), imported
// through the stand-in framework from the module loaded by the host side, as a host loads it. The
// host deletes every element as it arrives. Throughput is in bytes of input.
//
// Counters: stories (child stories delivered), stored (bytes of text stored per byte of input)
// and peak_KiB, the memory service's peak of live bytes during one import, which stays near two
// child stories' text whatever the input's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>

#include "bench/import_host.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"

namespace {

using cvbench::CleanUp;
using cvbench::ImportHost;
using cvbench::ImportResult;
using cvbench::TextKind;

constexpr std::size_t kInputBytes = 64u << 20;

ImportHost& Host() {
  static ImportHost host(CV_MODULE_PATH);
  return host;
}

// One stream per kind, made on first use and kept for every benchmark of that kind.
cvstandin::MemoryStream& Input(TextKind kind) {
  static std::map<TextKind, std::unique_ptr<cvstandin::MemoryStream>> inputs;
  std::unique_ptr<cvstandin::MemoryStream>& input = inputs[kind];
  if (!input)
    input = std::make_unique<cvstandin::MemoryStream>(cvbench::MakeText(kind, kInputBytes));
  return *input;
}

void Import(benchmark::State& state, TextKind kind, CleanUp cleanUp) {
  ImportHost& host = Host();
  if (!host.Loaded()) {
    state.SkipWithError(host.Error().c_str());
    return;
  }
  cvstandin::MemoryStream& input = Input(kind);
  cvstandin::ResetMemoryPeak();
  ImportResult result;
  for (auto _ : state) {
    result = host.Import(input, cleanUp);
    if (!result.Succeeded()) {
      state.SkipWithError("the import failed");
      return;
    }
  }
  const auto bytes = static_cast<std::int64_t>(input.Bytes().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.counters["stories"] = static_cast<double>(result.stories);
  state.counters["stored"] = static_cast<double>(result.storedBytes) / static_cast<double>(bytes);
  state.counters["peak_KiB"] = static_cast<double>(cvstandin::GetMemoryStats().peakBytes) / 1024.0;
}

// CanRead on the start of a 1 MiB input, as the host asks it before an import: the module reads
// its 64 KiB sample from the stream and classifies it.
void CanRead(benchmark::State& state, TextKind kind) {
  ImportHost& host = Host();
  if (!host.Loaded()) {
    state.SkipWithError(host.Error().c_str());
    return;
  }
  cvstandin::MemoryStream input(cvbench::MakeText(kind, 1u << 20));
  for (auto _ : state) {
    if (!host.CanRead(input)) {
      state.SkipWithError("CanRead says the input is not text");
      return;
    }
  }
}

// Registers one benchmark per kind and option set, named Import/<kind>/<options>, and one
// CanRead/<kind> per kind.
int RegisterAll() {
  for (const cvbench::TextKindInfo& info : cvbench::kTextKinds) {
    for (const CleanUp cleanUp : {CleanUp::kDefault, CleanUp::kAll}) {
      const std::string name = std::string("Import/") + info.name + "/" +
                               (cleanUp == CleanUp::kDefault ? "default" : "all");
      benchmark::RegisterBenchmark(name.c_str(), Import, info.kind, cleanUp)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  for (const cvbench::TextKindInfo& info : cvbench::kTextKinds) {
    benchmark::RegisterBenchmark((std::string("CanRead/") + info.name).c_str(), CanRead, info.kind)
        ->Unit(benchmark::kMicrosecond);
  }
  return 0;
}
[[maybe_unused]] const int registered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
