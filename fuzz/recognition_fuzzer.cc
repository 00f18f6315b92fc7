// Recognition of any sample against the reference written from the rules: the same answer,
// never a read or write outside the sample, and no dependence on what lies behind it.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hostside/reference/reference_recognition.h"
#include "text/recognition.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > plaintext::kSampleSize) size = plaintext::kSampleSize;
  const std::vector<std::uint8_t> original(data, data + size);
  std::vector<std::uint8_t> sample = original;
  const bool first = plaintext::IsPlainTextSample(sample.data(), size, plaintext::kTextControlMask,
                                                  plaintext::kToleratedControlMask);
  if (first != cvhostside::reference::ReferenceIsPlainText(original))
    Fail("recognition differs from the reference");
  std::vector<std::uint8_t> again = original;
  again.push_back('0');  // a byte behind the sample takes no part
  const bool second = plaintext::IsPlainTextSample(again.data(), size, plaintext::kTextControlMask,
                                                   plaintext::kToleratedControlMask);
  if (first != second) Fail("a byte behind the sample changes the answer");
  return 0;
}
