// The few out-of-line members of libc++ outside its exception classes that the stand-in
// framework and the tools name, for a libc++ used header-only: std::mutex on a slim
// reader/writer lock, and std::to_string for unsigned long.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace std {
inline namespace __1 {

void mutex::lock() {
  AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&__m_));
}
bool mutex::try_lock() noexcept {
  return TryAcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&__m_)) != 0;
}
void mutex::unlock() noexcept {
  ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&__m_));
}

string to_string(unsigned long value) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%lu", value);
  return string(text, static_cast<size_t>(length));
}

}  // namespace __1
}  // namespace std
