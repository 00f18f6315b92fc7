#include "tools/cvhost/file_identity.h"

#include <sys/stat.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

namespace cvhost {

#ifdef _WIN32
namespace {

std::wstring Wide(const std::string& text) {
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Only files on a disk have an index; a console or a pipe has none to compare. The 128-bit file
// id (Windows 8 on) where the system gives it, which Wine also gives for a handle it made from a
// descriptor of its own, else the older 64-bit index; the two never compare equal, their volume
// serial numbers being of different widths.
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return std::nullopt;
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  // FILE_ID_INFO, which not every set of headers declares.
  struct {
    unsigned long long volume;
    unsigned long long id[2];
  } record;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &record, sizeof record) != 0) {
    return FileIdentity{record.volume, record.id[0], record.id[1]};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) == 0) return std::nullopt;
  return FileIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, ~0ull};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
  return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  // No access asked for, so that a file open elsewhere or without read permission is still
  // seen; directories need the backup-semantics flag to be opened at all.
  HANDLE handle =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}
#else
std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}
#endif

}  // namespace cvhost
