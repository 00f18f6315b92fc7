// Reading the input stream whole-heartedly: a stream may deliver fewer bytes than asked for
// before its end, so the reader keeps reading until the buffer is full or the stream ends.
// Used by recognition, encoding selection, the offered preferences and the slice reader.
#ifndef CORVANE_TEXT_STREAM_READING_H_
#define CORVANE_TEXT_STREAM_READING_H_

class CVStream;

namespace plaintext {

// Thrown inside the module when the input stream fails to seek or tell during an import;
// the delivery catches it and fails the import. It never leaves the module.
struct InputFailure {};

// Reads up to `count` bytes into `buffer`, calling Read until the buffer is full or a Read
// gives nothing. Any result below 1 means nothing was read: it ends the input there, whatever
// the stream's convention for its end (0 or -1). Returns the number of bytes read.
unsigned ReadFully(CVStream* stream, void* buffer, unsigned count);

}  // namespace plaintext

#endif  // CORVANE_TEXT_STREAM_READING_H_
