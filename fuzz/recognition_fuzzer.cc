// Recognition of any sample: never reads or writes outside it, and the answer does not depend
// on what lies behind the sample.
#include <cstdlib>
#include <vector>

#include "text/recognition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > plaintext::kSampleSize) size = plaintext::kSampleSize;
  std::vector<std::uint8_t> sample(data, data + size);
  const bool first = plaintext::IsPlainTextSample(sample.data(), size, plaintext::kTextControlMask,
                                                  plaintext::kToleratedControlMask);
  std::vector<std::uint8_t> again(data, data + size);
  again.push_back('0');  // a byte behind the sample takes no part
  const bool second = plaintext::IsPlainTextSample(again.data(), size, plaintext::kTextControlMask,
                                                   plaintext::kToleratedControlMask);
  if (first != second) std::abort();
  return 0;
}
