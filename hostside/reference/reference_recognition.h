// A plain reference of plain-text recognition, kept for tests only: written straight from the
// rules (the control classes listed value by value, the share, the PostScript and DXF tests)
// without the module's masks or code. The recognition and CanRead fuzzers compare the module
// with it.
#ifndef CORVANE_HOSTSIDE_REFERENCE_REFERENCE_RECOGNITION_H_
#define CORVANE_HOSTSIDE_REFERENCE_REFERENCE_RECOGNITION_H_

#include <cstdint>
#include <vector>

namespace cvhostside::reference {

// Whether `sample` (the first bytes of a stream, at most 64 KiB) is plain text the reader
// imports. The sample is not changed.
bool ReferenceIsPlainText(const std::vector<std::uint8_t>& sample);

}  // namespace cvhostside::reference

// The name the module's tests still use.
namespace plaintext {
namespace testing = ::cvhostside::reference;
}  // namespace plaintext

#endif  // CORVANE_HOSTSIDE_REFERENCE_REFERENCE_RECOGNITION_H_
