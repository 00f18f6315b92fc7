// Output into a pipe without the write's copy: the output sink fills a region of its own, hands
// its pages to the pipe with vmsplice, and never writes them again; the region is unmapped at
// once and a fresh one takes its place. Whatever reads the pipe, and however late (read, a
// splice onward, tee), it sees the bytes as they were given. A region is one transparent huge
// page: on small pages, mapping, clearing and handing over each 4 KiB page costs more than the
// copy it saves, so where the system gives no huge pages the sink writes as before. Linux only;
// elsewhere no descriptor suits. Used by the output sink.
#ifndef CORVANE_TOOLS_CVHOST_PIPE_PAGES_H_
#define CORVANE_TOOLS_CVHOST_PIPE_PAGES_H_

#include <cstddef>

namespace cvhost::pipe_pages {

// The size of a region: one huge page on x86-64 and most other Linux systems.
inline constexpr std::size_t kRegionBytes = std::size_t{1} << 21;

// Whether `fd` is a pipe (or a FIFO) that regions may be handed to, on a system that gives huge
// pages to a mapping that asks for them.
bool Suits(int fd);

// A fresh region of kRegionBytes, aligned to its size, asking for a huge page and kept out of
// child processes; null when none can be mapped.
char* Map();
// Unmaps a region from Map (null: nothing). Its pages live on in the pipe until they are read.
void Unmap(char* region);

// Whether the written region is backed by a huge page (read from /proc/self/smaps); false when
// that cannot be told.
bool OnHugePage(const char* region);

// Hands the `size` bytes at `data` (inside a region) to the pipe `fd`, waiting for room as a
// write does (and, as a write does, not on a non-blocking pipe). Returns how many it took: all of
// them, or fewer with `error` set (EPIPE, EAGAIN on a non-blocking pipe, EINVAL or ENOSYS where
// vmsplice is not there), after which the caller writes the rest.
std::size_t Give(int fd, const char* data, std::size_t size, int& error);

}  // namespace cvhost::pipe_pages

#endif  // CORVANE_TOOLS_CVHOST_PIPE_PAGES_H_
