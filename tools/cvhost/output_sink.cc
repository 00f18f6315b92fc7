#include "tools/cvhost/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tools/cvhost/exit_status.h"
#include "tools/cvhost/pipe_pages.h"
#include "tools/cvhost/scratch_file.h"
#include "tools/cvhost/signal_cleanup.h"
#include "tools/cvhost/standard_streams.h"

namespace cvhost {
namespace {

#ifdef _WIN32
constexpr int kOpenFlags = O_BINARY;
constexpr int kNoTerminal = 0;
constexpr const char* kDirectorySeparators = "\\/";

std::wstring Wide(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Renames `from` to `to`, replacing `to` when it exists; false with errno set when it cannot.
bool ReplaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

int SyncFile(int fd) {
  return _commit(fd);
}
#else
constexpr int kOpenFlags = O_CLOEXEC;
constexpr int kNoTerminal = O_NOCTTY;
constexpr const char* kDirectorySeparators = "/";

bool ReplaceFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FileIdentity IdentityFrom(const struct stat& info) {
  return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

int SyncFile(int fd) {
  return fsync(fd);
}
#endif

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of(kDirectorySeparators);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CannotWrite(const std::string& shownName, int error) {
  return WriteFailure(shownName, error);
}

#ifndef _WIN32
// The permission bits a replaced file gets: the old ones, without the set-user-ID bit (and the
// set-group-ID bit of an executable), which a write by the shell's `>` takes away too, unless
// root writes it.
unsigned KeptMode(const struct stat& old) {
  unsigned mode = static_cast<unsigned>(old.st_mode) & 07777;
  if (geteuid() != 0) {
    mode &= ~static_cast<unsigned>(S_ISUID);
    if ((mode & S_IXGRP) != 0) mode &= ~static_cast<unsigned>(S_ISGID);
  }
  return mode;
}

// The descriptor a name stands for: /dev/fd/N and /proc/self/fd/N are descriptor N, /dev/stdout
// and /dev/stderr 1 and 2; -1 for other names. Such a name is written through the descriptor,
// as the shell does, at its offset and with its flags (a `>>` stays appending), and whatever
// it is: a pipe of a process substitution has no name to reopen.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  std::string digits;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.rfind(prefix, 0) == 0) digits = path.substr(std::strlen(prefix));
  }
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::atoi(digits.c_str());
}

// Throws unless the link `path` (whose lstat is `link`) may be followed: not in a sticky
// world-writable directory, or owned by the user or by the directory's owner. The kernel's
// protection of such links (fs.protected_symlinks) never sees a link cvhost reads itself, and
// may be switched off.
void CheckLinkMayBeFollowed(const std::string& path, const struct stat& link,
                            const std::string& shownName) {
  std::string directory = DirectoryOf(path);
  struct stat info;
  if (stat(directory.empty() ? "." : directory.c_str(), &info) != 0) return;
  if ((info.st_mode & S_ISVTX) == 0 || (info.st_mode & S_IWOTH) == 0) return;
  if (link.st_uid == geteuid() || link.st_uid == info.st_uid) return;
  throw ToolError(kExitFile, "cannot write " + shownName + ": '" + path +
                                 "' is a symbolic link in a sticky world-writable directory "
                                 "that belongs to neither you nor the directory's owner; "
                                 "not followed");
}
#endif

// `path` with the symbolic links of every component followed (each checked before it is), to
// the file they name, which may not exist yet. Throws ToolError on a loop of links or a link
// that may not be followed. A link whose target is no path (a pipe's /proc entry) ends the walk
// at a name that does not exist.
std::string FollowLinks(const std::string& path, const std::string& shownName) {
#ifndef _WIN32
  // The components walked so far, none of them a link, and what is still to be walked.
  std::vector<std::string> done;
  bool absolute = !path.empty() && path[0] == '/';
  std::string rest = path;
  auto joined = [&](const std::string* more) {
    std::string text = absolute ? "/" : "";
    for (const std::string& component : done)
      text += (text.empty() || text.back() == '/' ? "" : "/") + component;
    if (more != nullptr) text += (text.empty() || text.back() == '/' ? "" : "/") + *more;
    return text.empty() ? std::string(".") : text;
  };
  int hops = 0;
  for (;;) {
    const std::size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) break;
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string component = rest.substr(start, end - start);
    rest.erase(0, end);
    if (component == ".") continue;
    if (component == "..") {
      // What `done` holds is a real directory, so ".." leaves it.
      if (!done.empty() && done.back() != "..") {
        done.pop_back();
      } else if (!absolute) {
        done.push_back(component);
      }
      continue;
    }
    const std::string candidate = joined(&component);
    struct stat link;
    if (lstat(candidate.c_str(), &link) != 0) {
      // Nothing is there (or it cannot be seen): no link further on to follow.
      return candidate + rest;
    }
    if (!S_ISLNK(link.st_mode)) {
      done.push_back(component);
      continue;
    }
    if (++hops > 40) throw ToolError(kExitFile, CannotWrite(shownName, ELOOP));
    CheckLinkMayBeFollowed(candidate, link, shownName);
    char target[PATH_MAX];
    ssize_t length = readlink(candidate.c_str(), target, sizeof target - 1);
    if (length <= 0) throw ToolError(kExitFile, CannotWrite(shownName, length < 0 ? errno : EIO));
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] == '/') {
      done.clear();
      absolute = true;
    }
    rest = rest.empty() ? next : next + "/" + rest;
  }
  // A name that ends in a slash keeps it, so that opening it still says it is no directory.
  return joined(nullptr) + (!path.empty() && path.back() == '/' ? "/" : "");
#else
  (void)shownName;
  return path;
#endif
}

// A short name for a temporary file: ".cvh" and six random letters, so that it fits wherever
// the final name does.
std::string ShortTemporaryName(const std::string& directory) {
  static std::minstd_rand generator(std::random_device{}());
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = directory + ".cvh";
  for (int i = 0; i < 6; ++i)
    name += kLetters[generator() % (sizeof kLetters - 1)];
  return name;
}

unsigned CreationMode() {
#ifdef _WIN32
  return 0666;
#else
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
#endif
}

// Writes all of `size` bytes to `fd`; errno set when it cannot.
bool WriteFully(int fd, const char* data, std::size_t size) {
  FileWriteScope scope;
  while (size > 0) {
    ssize_t written = write(fd, data, static_cast<unsigned>(size > INT_MAX ? INT_MAX : size));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A pipe of the default 64 KiB holds less than one buffer, so every write waits for the reader
// to take the one before: with room for several buffers, cvhost goes on decoding while the
// reader reads. Only ever widened, up to what an unprivileged process may ask for (1 MiB by
// default); a refusal leaves the pipe as it was.
void WidenPipe(int fd) {
#ifdef F_SETPIPE_SZ
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
  constexpr int kWidth = 1 << 20;
  const int now = fcntl(fd, F_GETPIPE_SZ);
  if (now >= 0 && now < kWidth) (void)fcntl(fd, F_SETPIPE_SZ, kWidth);
#else
  (void)fd;
#endif
}

#ifdef __linux__
// The names of the extended attributes of `path` (or of `fd` when `path` is null), each ended
// by a null character; nullopt when they cannot be read.
std::optional<std::vector<char>> AttributeNames(const char* path, int fd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = path != nullptr ? listxattr(path, nullptr, 0) : flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP || errno == ENOSYS) return std::vector<char>();
      return std::nullopt;
    }
    std::vector<char> names(static_cast<std::size_t>(size));
    if (size == 0) return names;
    size = path != nullptr ? listxattr(path, names.data(), names.size())
                           : flistxattr(fd, names.data(), names.size());
    if (size >= 0) {
      names.resize(static_cast<std::size_t>(size));
      return names;
    }
    if (errno != ERANGE) return std::nullopt;  // else the list grew meanwhile: again
  }
  return std::nullopt;
}

bool Listed(const std::vector<char>& names, const char* name) {
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    if (std::strcmp(names.data() + at, name) == 0) return true;
  }
  return false;
}
#endif

}  // namespace

OutputSink::OutputSink(const std::string& path, Purpose purpose)
    : purpose_(purpose),
      heap_(kDefaultBufferSize),
      heapSize_(heap_.size()),
      buffer_(heap_.data()),
      capacity_(heap_.size()) {
  if (path.empty() || path == "-") {
    shownName_ = "standard output";
    if (StandardStreamClosed(1)) {
      // Nothing to write to: the first write fails, as the shell's tools fail.
      fd_ = -1;
      return;
    }
    struct stat info;
    if (fstat(1, &info) == 0 && S_ISREG(info.st_mode)) target_ = IdentityOf(1);
    WidenPipe(1);
    return;
  }
  shownName_ = "'" + path + "'";
#ifndef _WIN32
  if (int named = DescriptorNamed(path); named >= 0) {
    if (purpose_ == Purpose::kInputInPlace) {
      throw ToolError(kExitFile, "cannot convert " + shownName_ +
                                     " in place: it names a descriptor, not a file; not "
                                     "converted");
    }
    OpenDescriptor(named);
    return;
  }
  struct stat info;
  struct stat standardOutput;
  if (purpose_ == Purpose::kOutput && !StandardStreamClosed(1) && stat(path.c_str(), &info) == 0 &&
      fstat(1, &standardOutput) == 0 && SameInode(info, standardOutput)) {
    // Standard output under another name (say a link to it): written as it is.
    if (S_ISREG(standardOutput.st_mode)) target_ = IdentityFrom(standardOutput);
    return;
  }
#endif
  OpenRegular(path);
}

void OutputSink::OpenDescriptor(int named) {
#ifndef _WIN32
  int flags = fcntl(named, F_GETFL);
  if (flags < 0 || StandardStreamClosed(named)) {
    throw ToolError(kExitFile, CannotWrite(shownName_, EBADF));
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    throw ToolError(kExitFile, "cannot write " + shownName_ + ": descriptor " +
                                   std::to_string(named) + " is open for reading only");
  }
  fd_ = fcntl(named, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) throw ToolError(kExitFile, CannotWrite(shownName_, errno));
  closeFd_ = true;
  struct stat info;
  if (fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) target_ = IdentityFrom(info);
#else
  (void)named;
#endif
}

void OutputSink::OpenRegular(const std::string& path) {
  const bool converting = purpose_ == Purpose::kInputInPlace;
  // The links are followed (and checked) before anything is opened through them.
  path_ = FollowLinks(path, shownName_);
  struct stat direct;
  if (stat(path.c_str(), &direct) != 0) {
    if (errno != ENOENT || converting) {
      throw ToolError(
          kExitFile,
          WithReason((converting ? "cannot convert " : "cannot write ") + shownName_, errno));
    }
    mode_ = CreationMode();
    fd_ = OpenTemporary();
    if (fd_ < 0) throw ToolError(kExitFile, CannotWrite(shownName_, errno));
    return;
  }
  if (S_ISDIR(direct.st_mode)) throw ToolError(kExitFile, CannotWrite(shownName_, EISDIR));
  if (!S_ISREG(direct.st_mode)) {
    if (converting) {
      throw ToolError(kExitFile, "cannot convert " + shownName_ +
                                     " in place: it is no regular file (a device, a FIFO or a "
                                     "socket); not converted");
    }
    // A device, a FIFO or a socket cannot be replaced by renaming; it is written as it is.
    fd_ = open(path.c_str(), O_WRONLY | kOpenFlags | kNoTerminal);
    if (fd_ < 0) throw ToolError(kExitFile, CannotWrite(shownName_, errno));
    closeFd_ = true;
    return;
  }
#ifndef _WIN32
  struct stat info;
  if (stat(path_.c_str(), &info) != 0 || !SameInode(info, direct)) {
    // The name reaches a file the links do not lead to by path (a deleted file's /proc
    // entry): it can only be written through the name itself.
    OpenInPlace(path);
    return;
  }
  mode_ = KeptMode(info);
  target_ = IdentityFrom(info);
  // Replaced only where `>` could write it: the file's own permission, not its directory's.
  if (faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
    throw ToolError(kExitFile, CannotWrite(shownName_, errno));
  }
  // A file with other names is written in place, as `>` writes it, so that they all see the
  // new text.
  if (info.st_nlink > 1) {
    OpenInPlace(path_);
    return;
  }
  std::string directory = DirectoryOf(path_);
  if (faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), W_OK | X_OK, AT_EACCESS) ==
      0) {
    fd_ = OpenTemporary();
    if (fd_ >= 0 && KeepOwner(info) && KeepAttributes()) return;
    if (fd_ >= 0) DiscardTemporary();
  }
  // No file can be made beside it, or it would not keep what the old one has: written in place.
  OpenInPlace(path_);
#else
  mode_ = static_cast<unsigned>(direct.st_mode) & 07777;
  target_ = IdentityOfPath(path_);
  fd_ = OpenTemporary();
  if (fd_ < 0) throw ToolError(kExitFile, CannotWrite(shownName_, errno));
#endif
}

int OutputSink::OpenTemporary() {
  std::string directory = DirectoryOf(path_);
  InstallSignalCleanup();
  fileOutput_ = true;
  int fd = -1;
#if defined(O_TMPFILE)
  // An unnamed file in the target's directory: nothing to remove if cvhost is killed. It is
  // named at the end through /proc/self/fd, so it is used only where that is there.
  fd = open(directory.empty() ? "." : directory.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0 && access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0) {
    unnamed_ = true;
    return fd;
  }
  if (fd >= 0) close(fd);
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath_ = ShortTemporaryName(directory);
    fd = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    int error = errno;
    temporaryPath_.clear();
    errno = error;
    return -1;
  }
  SetPendingTemporary(temporaryPath_);
  return fd;
}

bool OutputSink::KeepOwner(const struct stat& old) {
#ifndef _WIN32
  struct stat made;
  if (fstat(fd_, &made) != 0) return false;
  if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return true;
  // Root gives the new file the old one's owner; a user can only give it one of its groups.
  return fchown(fd_, old.st_uid, old.st_gid) == 0;
#else
  (void)old;
  return true;
#endif
}

bool OutputSink::KeepAttributes() {
#ifdef __linux__
  // The old file's extended attributes (its ACL, a security label, the user's own) go to the
  // new one, and none that the new one has from its directory (a default ACL) and the old one
  // lacks; where one cannot be read or set, the file is written in place instead.
  std::optional<std::vector<char>> old = AttributeNames(path_.c_str(), -1);
  std::optional<std::vector<char>> made = AttributeNames(nullptr, fd_);
  if (!old || !made) return false;
  for (std::size_t at = 0; at < made->size(); at += std::strlen(made->data() + at) + 1) {
    const char* name = made->data() + at;
    if (!Listed(*old, name) && fremovexattr(fd_, name) != 0) return false;
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < old->size(); at += std::strlen(old->data() + at) + 1) {
    const char* name = old->data() + at;
    ssize_t size = getxattr(path_.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    size = getxattr(path_.c_str(), name, value.data(), value.size());
    if (size < 0 || fsetxattr(fd_, name, value.data(), static_cast<std::size_t>(size), 0) != 0) {
      return false;
    }
  }
#endif
  return true;
}

void OutputSink::DiscardTemporary() {
  close(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
  SetPendingTemporary("");
  unnamed_ = false;
}

void OutputSink::OpenInPlace(const std::string& name) {
#ifndef _WIN32
  // Opened now, so that a file that cannot be written is reported before the import; written
  // only when the output is complete.
  inPlaceFd_ = open(name.c_str(), O_WRONLY | kOpenFlags | kNoTerminal);
  if (inPlaceFd_ < 0) throw ToolError(kExitFile, CannotWrite(shownName_, errno));
  target_ = IdentityOf(inPlaceFd_);
  int error = 0;
  fd_ = UnnamedScratchFile(error);
  if (fd_ < 0) {
    close(inPlaceFd_);
    inPlaceFd_ = -1;
    throw ToolError(kExitFile, WithReason("cannot make a scratch file for " + shownName_ +
                                              " (it is written in place at the end)",
                                          error));
  }
  fileOutput_ = true;
#else
  (void)name;
#endif
}

OutputSink::OutputSink(int fd, const std::string& shownName, std::size_t bufferSize)
    : shownName_(shownName),
      fd_(fd),
      heap_(std::max<std::size_t>(bufferSize, 1)),
      heapSize_(heap_.size()),
      buffer_(heap_.data()),
      capacity_(heap_.size()),
      mayGivePages_(bufferSize == kDefaultBufferSize) {}

OutputSink::OutputSink(BlockWriter& writer, const std::string& shownName)
    : shownName_(shownName),
      fd_(-1),
      writer_(&writer),
      heap_(kDefaultBufferSize),
      heapSize_(heap_.size()),
      buffer_(heap_.data()),
      capacity_(heap_.size()),
      mayGivePages_(false) {}

OutputSink::~OutputSink() {
  if (!fileOutput_) {
    // A stream has no partial file to take back: what was produced before a failure goes out.
    try {
      Drain(false);
    } catch (const ToolError&) {
      // The failure being reported is the one that matters.
    }
    pipe_pages::Unmap(region_);
    if (closeFd_ && fd_ >= 0) close(fd_);
    return;
  }
  pipe_pages::Unmap(region_);
  if (!finished_) {
    if (fd_ >= 0) close(fd_);
    if (inPlaceFd_ >= 0) close(inPlaceFd_);
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    SetPendingTemporary("");
  }
}

void OutputSink::Write(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (skip_ != 0) [[unlikely]] {
    const std::size_t dropped = static_cast<std::size_t>(std::min<unsigned long long>(skip_, size));
    Dropped(bytes, dropped);
    bytes += dropped;
    size -= dropped;
  }
  Given(bytes, size);
  if (size >= capacity_) {
    Drain();
    drained_ += size;
    WriteAll(bytes, size);
    return;
  }
  if (capacity_ - used_ < size) Drain();
  std::memcpy(buffer_ + used_, bytes, size);
  used_ += size;
}

void OutputSink::BeginAttempt() {
  attemptStart_ = Taken();
#ifndef NDEBUG
  attemptBegun_ = true;
  attemptSum_ = kChecksumBasis;
#endif
}

void OutputSink::RepeatAttempt() {
  skip_ = Taken() - attemptStart_;
#ifndef NDEBUG
  attemptBegun_ = false;
  droppedSum_ = kChecksumBasis;
#endif
}

void OutputSink::EndRepeat() {
  skip_ = 0;
#ifndef NDEBUG
  attemptBegun_ = false;
#endif
}

void OutputSink::Dropped(const char* data, std::size_t size) {
  skip_ -= size;
#ifndef NDEBUG
  droppedSum_ = Checksum(droppedSum_, data, size);
  assert(skip_ != 0 || droppedSum_ == attemptSum_);
#else
  (void)data;
#endif
}

std::size_t OutputSink::CommitSkipping(std::size_t size) {
  const std::size_t dropped = static_cast<std::size_t>(std::min<unsigned long long>(skip_, size));
  Dropped(buffer_ + used_, dropped);
  std::memmove(buffer_ + used_, buffer_ + used_ + dropped, size - dropped);
  return size - dropped;
}

#ifndef NDEBUG
unsigned long long OutputSink::Checksum(unsigned long long sum, const char* data,
                                        std::size_t size) {
  // FNV-1a.
  for (std::size_t i = 0; i < size; ++i)
    sum = (sum ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
  return sum;
}
#endif

void OutputSink::MakeRoom(std::size_t size) {
  Drain();
  if (capacity_ >= size) return;
  pipe_pages::Unmap(region_);
  region_ = nullptr;
  UseHeap(size);
}

void OutputSink::UseHeap(std::size_t size) {
  heapSize_ = std::max(heapSize_, size);
  if (heap_.size() < heapSize_) heap_.resize(heapSize_);
  buffer_ = heap_.data();
  capacity_ = heap_.size();
}

void OutputSink::Drain(bool more) {
  const std::size_t used = used_;
  used_ = 0;
  drained_ += used;
  if (region_ != nullptr) {
    GiveRegion(used);
  } else {
    WriteAll(buffer_, used);
    // A large output (more than a buffer's worth) into a pipe: from now on into regions given
    // to it, if it takes them.
    if (pages_ == Pages::kUntried && more && mayGivePages_ && fd_ >= 0 &&
        drained_ >= kDefaultBufferSize) {
      pages_ = pipe_pages::Suits(fd_) ? Pages::kTrying : Pages::kWritten;
    }
  }
  if (!more) return;
  if (pages_ == Pages::kTrying || pages_ == Pages::kGiving) NextRegion();
  if (region_ == nullptr) UseHeap(heapSize_);
}

void OutputSink::NextRegion() {
  region_ = pipe_pages::Map();
  if (region_ == nullptr) {
    pages_ = Pages::kWritten;
    return;
  }
  buffer_ = region_;
  capacity_ = pipe_pages::kRegionBytes;
  // Not needed while regions are filled: its memory goes back.
  std::vector<char>().swap(heap_);
}

void OutputSink::GiveRegion(std::size_t used) {
  char* region = region_;
  region_ = nullptr;
  buffer_ = nullptr;
  capacity_ = 0;
  // Only the first region is looked at: the system that gave it a huge page gives them.
  if (pages_ == Pages::kTrying) {
    pages_ = pipe_pages::OnHugePage(region) ? Pages::kGiving : Pages::kWritten;
  }
  std::size_t given = 0;
  int error = 0;
  if (pages_ == Pages::kGiving) given = pipe_pages::Give(fd_, region, used, error);
  // What the pipe did not take is written, and reports what a write reports.
  bool written = true;
  if (given < used) {
    if (pages_ == Pages::kGiving) pages_ = Pages::kWritten;
    written = WriteFully(fd_, region + given, used - given);
    error = errno;
  }
  pipe_pages::Unmap(region);
  if (!written) throw ToolError(kExitFile, CannotWrite(shownName_, error));
}

void OutputSink::WriteAll(const char* data, std::size_t size) {
  if (writer_ != nullptr) {
    if (size > 0) writer_->WriteBlock(data, size);
    return;
  }
  if (!WriteFully(fd_, data, size)) throw ToolError(kExitFile, CannotWrite(shownName_, errno));
}

void OutputSink::NameTemporary() {
#ifndef _WIN32
  if (!unnamed_) return;
  // The unnamed file gets a short name beside the target while it is still open.
  std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0;; ++attempt) {
    temporaryPath_ = ShortTemporaryName(DirectoryOf(path_));
    SetPendingTemporary(temporaryPath_);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryPath_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return;
    }
    int error = errno;
    temporaryPath_.clear();
    SetPendingTemporary("");
    if (error != EEXIST || attempt == 100)
      throw ToolError(kExitFile, CannotWrite(shownName_, error));
  }
#endif
}

void OutputSink::FinishReplacing() {
  int error = 0;
#ifndef _WIN32
  if (fchmod(fd_, static_cast<mode_t>(mode_)) != 0) error = errno;
#endif
  // On disk before it takes the old file's place, so that a crash leaves one or the other.
  if (error == 0 && SyncFile(fd_) != 0) error = errno;
  if (error == 0) {
    try {
      NameTemporary();
    } catch (const ToolError&) {
      close(fd_);
      fd_ = -1;
      throw;
    }
  }
  // Closed before it is put under its name: a close that fails (as it can on a network file
  // system) leaves the old file as it was. Windows renames no open file either.
  if (close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && !ReplaceFile(temporaryPath_, path_)) error = errno;
  if (error != 0) throw ToolError(kExitFile, CannotWrite(shownName_, error));
  temporaryPath_.clear();
}

void OutputSink::FinishInPlace() {
#ifndef _WIN32
  // The output is complete. Nothing of the old content is touched until the new one is known
  // to fit: within the file-size limit, and with its room on the disk reserved where the file
  // system can reserve it. Then it is written over the old content from the start, the rest
  // cut off, with the signals that would end cvhost waiting until it is done.
  int error = 0;
  const off_t size = lseek(fd_, 0, SEEK_END);
  if (size < 0) error = errno;
  struct rlimit limit;
  if (error == 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size) > limit.rlim_cur) {
    error = EFBIG;
  }
#ifdef __linux__
  if (error == 0 && size > 0 && fallocate(inPlaceFd_, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    error = errno;
  }
#endif
  if (error == 0 && (lseek(fd_, 0, SEEK_SET) != 0 || lseek(inPlaceFd_, 0, SEEK_SET) != 0)) {
    error = errno;
  }
  if (error == 0) {
    SignalsHeld held;
    std::vector<char> block(kDefaultBufferSize);
    while (error == 0) {
      ssize_t got = read(fd_, block.data(), static_cast<unsigned>(block.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error = errno;
      if (got <= 0) break;
      if (!WriteFully(inPlaceFd_, block.data(), static_cast<std::size_t>(got))) error = errno;
    }
    if (error == 0 && ftruncate(inPlaceFd_, size) != 0) error = errno;
    if (error == 0 && SyncFile(inPlaceFd_) != 0) error = errno;
    if (close(inPlaceFd_) != 0 && error == 0) error = errno;
    inPlaceFd_ = -1;
  }
  if (inPlaceFd_ >= 0) close(inPlaceFd_);
  inPlaceFd_ = -1;
  close(fd_);
  fd_ = -1;
  if (error != 0) throw ToolError(kExitFile, CannotWrite(shownName_, error));
#endif
}

void OutputSink::Finish() {
  Drain(false);
  if (!fileOutput_) {
    if (closeFd_ && fd_ >= 0) {
      int result = close(fd_);
      fd_ = -1;
      if (result != 0) throw ToolError(kExitFile, CannotWrite(shownName_, errno));
    }
    return;
  }
  try {
    if (inPlaceFd_ >= 0) {
      FinishInPlace();
    } else {
      FinishReplacing();
    }
  } catch (const ToolError&) {
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    SetPendingTemporary("");
    finished_ = true;
    throw;
  }
  finished_ = true;
  SetPendingTemporary("");
}

std::optional<OutputPlace> PlaceOf(const std::string& path) {
  if (path.empty() || path == "-") return std::nullopt;
#ifndef _WIN32
  if (DescriptorNamed(path) >= 0) return std::nullopt;
#endif
  const std::string target = FollowLinks(path, "'" + path + "'");
  if (std::optional<FileIdentity> file = IdentityOfPath(target)) {
    return OutputPlace{*file, std::string(), std::string()};
  }
  std::string directory = DirectoryOf(target);
  std::optional<FileIdentity> folder = IdentityOfPath(directory.empty() ? "." : directory);
  if (!folder) return std::nullopt;
  return OutputPlace{*folder, directory, target.substr(directory.size())};
}

bool IgnoresCase(const std::string& directory) {
  std::string lower = ShortTemporaryName(directory);
  std::string upper = lower;
  for (std::size_t at = directory.size(); at < upper.size(); ++at) {
    if (upper[at] >= 'a' && upper[at] <= 'z') upper[at] = static_cast<char>(upper[at] - 'a' + 'A');
  }
  InstallSignalCleanup();
  SetPendingTemporary(lower);
  const int fd = open(lower.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0600);
  if (fd < 0) {
    SetPendingTemporary("");
    return false;
  }
  close(fd);
  const std::optional<FileIdentity> made = IdentityOfPath(lower);
  const std::optional<FileIdentity> other = IdentityOfPath(upper);
  unlink(lower.c_str());
  SetPendingTemporary("");
  return made && other && *made == *other;
}

}  // namespace cvhost

namespace cvhost {
namespace {

// Signal cleanup (tools/cvhost/signal_cleanup.h) lives with the sink, whose temporary file is
// what it mostly removes.

#ifdef _WIN32
// Windows has no hang-up, broken-pipe or user signals.
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGBREAK, SIGABRT};
#else
// Every signal whose default action ends the process (the real-time ones are added when the
// handlers are installed); SIGKILL and SIGSTOP cannot be caught.
constexpr int kWatchedSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
#endif

char pendingTemporary[4096];
std::atomic<bool> pendingSet{false};
std::atomic<bool> progressShown{false};
std::atomic<int> fileWrites{0};
std::atomic<const std::atomic<long>*> forwarded{nullptr};
std::atomic<std::size_t> forwardedCount{0};
bool installed = false;

extern "C" void CleanUpAndDie(int signal) {
#ifdef SIGXFSZ
  // The file-size limit, met by a write of ours: the write fails with EFBIG and is reported.
  if (signal == SIGXFSZ && fileWrites.load() > 0) return;
#endif
#ifndef _WIN32
  // The import processes of -j end with it, leaving no output of theirs behind.
  if (const std::atomic<long>* processes = forwarded.load()) {
    const std::size_t count = forwardedCount.load();
    for (std::size_t i = 0; i < count; ++i) {
      const long process = processes[i].load();
      if (process > 0) kill(static_cast<pid_t>(process), signal);
    }
  }
#endif
  if (progressShown.load()) {
    static const char kErase[] = "\r\033[K";
    ssize_t ignored = write(STDERR_FILENO, kErase, sizeof kErase - 1);
    (void)ignored;
  }
  if (pendingSet.load()) unlink(pendingTemporary);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

#ifndef _WIN32
// Catches `signal` unless it was ignored (or already caught) when cvhost started.
void Watch(int signal) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = CleanUpAndDie;
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

void InstallSignalCleanup() {
  if (installed) return;
  installed = true;
#ifdef _WIN32
  for (int signal : kWatchedSignals)
    std::signal(signal, CleanUpAndDie);
#else
  for (int signal : kWatchedSignals)
    Watch(signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    Watch(signal);
#endif
#endif
}

void SetPendingTemporary(const std::string& path) {
  pendingSet.store(false);
  if (path.empty() || path.size() >= sizeof pendingTemporary) return;
  std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
  pendingSet.store(true);
}

void SetProgressShown(bool shown) {
  progressShown.store(shown);
}

void ForwardSignalsTo(const std::atomic<long>* processes, std::size_t count) {
  forwarded.store(nullptr);
  forwardedCount.store(count);
  forwarded.store(count > 0 ? processes : nullptr);
}

#ifndef _WIN32
FileWriteScope::FileWriteScope() {
  InstallSignalCleanup();
  fileWrites.fetch_add(1);
}

FileWriteScope::~FileWriteScope() {
  fileWrites.fetch_sub(1);
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigfillset(&held);
  // A fault of the program's own cannot wait, and the file-size signal is the write's to take.
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXFSZ})
    sigdelset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &saved_, nullptr);
}
#endif

}  // namespace cvhost
