// A whole import while the input scripts the stream and the memory service to misbehave: short
// reads of a chosen size, a read answering -1 or a seek that fails at call k (once or from then
// on), a Tell that fails, an early end, the k-th allocation failing once or from then on. A read
// answering -1 reads as one answering 0, so the outcome is the document of the same stream with
// 0 in place of -1, or, when an allocation fails, null with error code 4 after a true prefix of
// it; with nothing but short reads it is the sound document exactly; nothing leaks either way.
// The sound import (with the early end alone) passes the slicing checks of the import fuzzer.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "host/standin/control.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool withOptions = provider.ConsumeBool();
  cvfuzz::Settings settings;
  if (withOptions) settings = cvfuzz::PickSettings(provider);

  cvstandin::StreamScript script;
  script.maxRead = provider.ConsumeBool() ? provider.ConsumeIntegralInRange(1u, 9u)
                                          : provider.ConsumeIntegralInRange(
                                                0u, static_cast<unsigned>(3 * cvfuzz::kSliceBytes));
  if (provider.ConsumeBool()) script.failReadAt = provider.ConsumeIntegralInRange(1, 40);
  if (provider.ConsumeBool()) script.failSeekAt = provider.ConsumeIntegralInRange(1, 12);
  script.failTell = provider.ConsumeIntegralInRange(0, 7) == 0;
  script.failAllAfter = provider.ConsumeBool();
  const bool earlyEnd = provider.ConsumeBool();
  const long endAt = provider.ConsumeIntegralInRange<long>(0, 3 * cvfuzz::kSliceBytes);
  unsigned long failAllocation = 0;
  if (provider.ConsumeBool()) failAllocation = provider.ConsumeIntegralInRange(1ul, 60ul);
  const cvstandin::FailureMode mode = provider.ConsumeBool() ? cvstandin::FailureMode::kPersistent
                                                             : cvstandin::FailureMode::kTransient;

  cvhostside::ImportRequest request;
  request.input = cvfuzz::PickBody(provider);
  // Byte-sized reads on small inputs; on large ones at most a few thousand reads per slice.
  if (script.maxRead != 0)
    script.maxRead = std::max<unsigned>(script.maxRead, request.input.size() / 4096);
  if (earlyEnd) script.endAt = endAt % static_cast<long>(request.input.size() + 1);
  request.withOptions = withOptions;
  request.editOptions = [&](CVPreferenceList* list) { cvfuzz::Apply(list, settings); };
  request.textInDump = false;
  request.getPublication = false;

  const std::string scenario =
      "maxRead=" + std::to_string(script.maxRead) +
      " failReadAt=" + std::to_string(script.failReadAt) +
      " failSeekAt=" + std::to_string(script.failSeekAt) +
      " failTell=" + std::to_string(script.failTell) +
      " failAllAfter=" + std::to_string(script.failAllAfter) +
      " endAt=" + std::to_string(script.endAt) + " allocation=" + std::to_string(failAllocation) +
      (mode == cvstandin::FailureMode::kPersistent ? " persistent" : " transient") +
      " options=" + std::to_string(withOptions) + " input=" + std::to_string(request.input.size()) +
      " bytes \"" + cvhostside::Escape(request.input.substr(0, 40)) + "\"\n";
  const auto fail = [&](const std::string& what) { cvfuzz::Fail(scenario + what); };
  CVReader* reader = cvfuzz::Reader();
  const unsigned long live = cvstandin::GetMemoryStats().liveBlocks;
  cvhostside::ImportRequest soundRequest = request;
  soundRequest.script = cvstandin::StreamScript();
  soundRequest.script.endAt = script.endAt;
  const cvhostside::ImportOutcome sound = cvhostside::RunImport(reader, soundRequest);
  if (sound.errorCode != 0) fail("a sound import fails");
  cvfuzz::CheckSlicing(sound,
                       script.endAt < 0
                           ? request.input
                           : request.input.substr(0, static_cast<std::size_t>(script.endAt)),
                       settings);

  // The same stream whose failing reads answer 0 instead of -1: a read below 1 is the end of
  // that read, never an error, so the two must give the same document.
  cvhostside::ImportRequest endingRequest = request;
  endingRequest.script = script;
  endingRequest.script.failedReadResult = 0;
  const cvhostside::ImportOutcome ending = cvhostside::RunImport(reader, endingRequest);
  const bool streamFails = script.failSeekAt != 0 || script.failTell;
  if (!streamFails && script.failReadAt == 0 && ending.dump != sound.dump)
    fail("short reads change the document:\n" + ending.dump);

  // The allocations are counted from Init on: the offered list is the host's, made in full.
  request.script = script;
  request.editOptions = [&](CVPreferenceList* list) {
    cvfuzz::Apply(list, settings);
    cvstandin::FailAllocation(failAllocation, mode);
  };
  if (!withOptions) cvstandin::FailAllocation(failAllocation, mode);
  const cvhostside::ImportOutcome outcome = cvhostside::RunImport(reader, request);
  cvstandin::ClearAllocationFailure();
  if (cvstandin::GetMemoryStats().liveBlocks != live) fail("blocks leaked");

  if (outcome.dump == ending.dump && outcome.stories == ending.stories) return 0;
  if (failAllocation == 0)
    fail("a read answering -1 differs from one answering 0:\n" + outcome.dump + "\n" + ending.dump);
  if (outcome.errorCode != 4) fail("error code " + std::to_string(outcome.errorCode));
  const std::string last = "null err=4\n";
  if (outcome.dump.size() < last.size() ||
      outcome.dump.compare(outcome.dump.size() - last.size(), last.size(), last) != 0)
    fail("a failed import does not end with the failing null:\n" + outcome.dump);
  const std::string delivered = outcome.dump.substr(0, outcome.dump.size() - last.size());
  if (!StartsWith(ending.dump, delivered))
    fail("a failed import delivered what a sound one does not:\n" + outcome.dump);
  if (outcome.stories.size() > ending.stories.size()) fail("too many stories delivered");
  for (std::size_t i = 0; i < outcome.stories.size(); ++i) {
    if (outcome.stories[i] != ending.stories[i])
      fail("story " + std::to_string(i) + " of a failed import differs");
  }
  return 0;
}
