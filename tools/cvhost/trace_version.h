// The version of cvhost's trace format, the "version" field of its first line
// (docs/trace-format.md). Used by both trace writers: cvhost's and the Microsoft-ABI build's.
#ifndef CVHOST_TRACE_VERSION_H_
#define CVHOST_TRACE_VERSION_H_

namespace cvhost {

inline constexpr int kTraceVersion = 1;

}  // namespace cvhost

#endif  // CVHOST_TRACE_VERSION_H_
