// Which file a descriptor or a name reaches, so that two of them can be told to be one file:
// its device and inode number on POSIX systems, its volume's serial number and file index on
// Windows (whose stat gives no inode numbers). Used by the output sink and the input file
// (an output that is the input, two outputs that are one file) in both cvhost programs.
#ifndef CORVANE_TOOLS_CVHOST_FILE_IDENTITY_H_
#define CORVANE_TOOLS_CVHOST_FILE_IDENTITY_H_

#include <optional>
#include <string>

namespace cvhost {

struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long index = 0;
  unsigned long long more = 0;  // the upper half of a 128-bit Windows file id
  bool operator==(const FileIdentity& other) const {
    return device == other.device && index == other.index && more == other.more;
  }
  bool operator<(const FileIdentity& other) const {
    if (device != other.device) return device < other.device;
    return index != other.index ? index < other.index : more < other.more;
  }
};

// Whether `a` and `b` are one file. On Windows a volume serial number of 0 is one the system did
// not give (Wine's handles of the descriptors it was started with), and the file ids decide.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
#ifdef _WIN32
  if (a.device == 0 || b.device == 0) return a.index == b.index && a.more == b.more;
#endif
  return a == b;
}

// The file open on `fd`, or nullopt when the system cannot say (a pipe on Windows, a closed
// descriptor).
std::optional<FileIdentity> IdentityOf(int fd);
// The file that `path` names, its symbolic links followed, or nullopt when there is none.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_FILE_IDENTITY_H_
