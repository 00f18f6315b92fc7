// The trace of an import as JSON Lines, one event per line, the same bytes as cvhost's
// `--format trace`: canRead, getPublication, beginChunk and endChunk, element, end. Used by
// the trace tool of the Microsoft C++ ABI build (main.cc).
#ifndef CVHOST_TRACE_TRACE_WRITER_H_
#define CVHOST_TRACE_TRACE_WRITER_H_

#include <cstdio>
#include <string>

class Element;

namespace cvhost {

class TraceWriter {
 public:
  // Writes to `out`, which stays the caller's.
  explicit TraceWriter(std::FILE* out) : out_(out) {}

  void CanRead(bool result);
  // `publication` may be null.
  void Publication(Element* publication);
  void Chunk(bool begin);
  void NextElement(Element& element);
  void End(int errorCode);
  // False when a write has failed.
  bool Sound() const { return sound_; }

 private:
  void Line();

  std::FILE* out_;
  std::string line_;
  bool sound_ = true;
};

}  // namespace cvhost

#endif  // CVHOST_TRACE_TRACE_WRITER_H_
