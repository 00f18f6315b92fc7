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
  bool operator==(const FileIdentity& other) const {
    return device == other.device && index == other.index;
  }
  bool operator<(const FileIdentity& other) const {
    return device != other.device ? device < other.device : index < other.index;
  }
};

// The file open on `fd`, or nullopt when the system cannot say (a pipe on Windows, a closed
// descriptor).
std::optional<FileIdentity> IdentityOf(int fd);
// The file that `path` names, its symbolic links followed, or nullopt when there is none.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_FILE_IDENTITY_H_
