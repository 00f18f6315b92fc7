// The trace of an import as JSON Lines, one event per line (docs/trace-format.md): canRead,
// getPublication, beginChunk and endChunk, element, end. Each finished line goes to a sink the
// caller gives. Used by cvhost's `--format trace` and by the Microsoft-ABI cvhost.exe.
#ifndef CORVANE_HOSTSIDE_TRACE_WRITER_H_
#define CORVANE_HOSTSIDE_TRACE_WRITER_H_

#include <functional>
#include <string>

#include "host/standin/control.h"

class Element;

namespace cvhostside {

// The version of the trace format, the "version" field of its first line.
inline constexpr int kTraceVersion = 1;

class TraceWriter {
 public:
  // Takes each line with its line end.
  using LineSink = std::function<void(const std::string& line)>;
  explicit TraceWriter(LineSink sink) : sink_(std::move(sink)) {}

  // `charset`: a JSON object saying which character set the host chose for the text (cvhost's
  // default, auto), written as the line's "charset"; empty for none.
  void CanRead(bool result, const std::string& charset = std::string());
  // `publication` may be null.
  void Publication(Element* publication);
  void Chunk(cvstandin::ChunkCall call);
  // Throws ReaderFault (hostside/element_reading.h) when a story's text cannot be read.
  void NextElement(Element& element);
  void End(int errorCode);

 private:
  void Line();

  LineSink sink_;
  std::string line_;
};

}  // namespace cvhostside

#endif  // CORVANE_HOSTSIDE_TRACE_WRITER_H_
