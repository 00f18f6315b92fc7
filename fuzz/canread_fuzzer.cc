// CanRead through the loaded module on any bytes: the answer is the reference recognition of
// the first 64 KiB, whether the stream hands them over at once or in short reads, whatever lies
// behind them; a byte-order mark always reads, an empty stream never; the stream is left at its
// start.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "host/reader.h"
#include "host/standin/streams.h"
#include "hostside/reference/reference_recognition.h"
#include "text/recognition.h"

namespace {

bool CanRead(CVStream* stream) {
  const bool answer = cvfuzz::Reader()->CanRead(stream);
  if (stream->Tell() != 0) cvfuzz::Fail("CanRead left the stream away from its start");
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const unsigned maxRead = provider.ConsumeBool() ? provider.ConsumeIntegralInRange(1u, 7u)
                                                  : provider.ConsumeIntegralInRange(1u, 70000u);
  // Nothing behind the first 64 KiB is read; a little more than that is enough.
  // Now and then (one value in 32) a body around the sample's size; otherwise a few KiB at most,
  // which keeps the runs many.
  const bool full = provider.ConsumeIntegralInRange(0, 31) == 0;
  std::string body = cvfuzz::PickBody(provider, full ? plaintext::kSampleSize : 1024);
  if (body.size() > plaintext::kSampleSize + 64) body.resize(plaintext::kSampleSize + 64);
  // Byte-sized reads on small inputs; on large ones at most a few thousand reads.
  const unsigned floor =
      static_cast<unsigned>(std::min(body.size(), plaintext::kSampleSize) / 4096);
  const unsigned readSize = std::max(maxRead, floor);

  cvstandin::MemoryStream whole(body);
  const bool answer = CanRead(&whole);
  cvstandin::StreamScript script;
  script.maxRead = readSize;
  cvstandin::ScriptedStream trickle(std::vector<unsigned char>(body.begin(), body.end()), script);
  if (CanRead(&trickle) != answer) cvfuzz::Fail("short reads change the answer");

  const std::size_t sample = std::min(body.size(), plaintext::kSampleSize);
  std::vector<std::uint8_t> bytes(body.begin(), body.begin() + static_cast<long>(sample));
  if (answer != cvhostside::reference::ReferenceIsPlainText(bytes))
    cvfuzz::Fail("CanRead differs from the reference recognition of the sample");
  if (body.empty() && answer) cvfuzz::Fail("an empty stream reads");
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(body[i]); };
  const bool mark = (body.size() >= 2 &&
                     ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) ||
                    (body.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF);
  if (mark && !answer) cvfuzz::Fail("a byte-order mark does not read");

  // A refused control byte right behind the sample takes no part.
  if (body.size() >= plaintext::kSampleSize) {
    cvstandin::MemoryStream longer(body.substr(0, plaintext::kSampleSize) + "\x01");
    if (CanRead(&longer) != answer) cvfuzz::Fail("a byte behind the sample changes the answer");
  }
  return 0;
}
