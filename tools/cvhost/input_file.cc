#include "tools/cvhost/input_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "tools/cvhost/exit_status.h"

namespace cvhost {

InputFile::InputFile(const std::string& path) : path_(path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    throw ToolError(kExitFile, WithReason("cannot open '" + path + "'", errno));
  }
  if (S_ISDIR(info.st_mode)) {
    throw ToolError(kExitFile, WithReason("cannot read '" + path + "'", EISDIR));
  }
  if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode)) {
    throw ToolError(kExitFile, WithReason("cannot read '" + path +
                                              "' (the reader seeks in its "
                                              "input, so it needs a regular file)",
                                          ESPIPE));
  }
  if (!stream_.Open(path)) {
    throw ToolError(kExitFile, WithReason("cannot open '" + path + "'", errno));
  }
  size_ = static_cast<unsigned long long>(info.st_size);
}

int InputFile::Read(void* buffer, unsigned count) {
  errno = 0;
  int result = stream_.Read(buffer, count);
  if (result < 0) {
    if (!failed_) {
      failed_ = true;
      failedErrno_ = errno != 0 ? errno : EIO;
      failedCall_ = "read";
    }
  } else {
    long position = stream_.Tell();
    if (position > 0 && static_cast<unsigned long long>(position) > furthest_) {
      furthest_ = static_cast<unsigned long long>(position);
    }
  }
  return result;
}

int InputFile::Seek(long offset, CVSeekFromWhere origin) {
  errno = 0;
  int result = stream_.Seek(offset, origin);
  if (result != 0 && !failed_) {
    failed_ = true;
    failedErrno_ = errno != 0 ? errno : EINVAL;
    failedCall_ = "seek in";
  }
  return result;
}

long InputFile::Tell() {
  return stream_.Tell();
}

void InputFile::CheckSound() const {
  if (failed_) {
    throw ToolError(kExitFile, WithReason(std::string("cannot ") + failedCall_ + " '" + path_ + "'",
                                          failedErrno_));
  }
}

}  // namespace cvhost
