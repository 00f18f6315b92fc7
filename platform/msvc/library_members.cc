// The few out-of-line members of libc++ outside its exception classes that the stand-in
// framework and the tools name, for a libc++ used header-only: std::mutex on a slim
// reader/writer lock, and std::to_string for the integer types they print.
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

namespace {

template <typename Number>
string Printed(const char* format, Number value) {
  char text[24];
  const int length = std::snprintf(text, sizeof text, format, value);
  return string(text, static_cast<size_t>(length));
}

}  // namespace

string to_string(int value) {
  return Printed("%d", value);
}
string to_string(unsigned value) {
  return Printed("%u", value);
}
string to_string(long value) {
  return Printed("%ld", value);
}
string to_string(unsigned long value) {
  return Printed("%lu", value);
}
string to_string(long long value) {
  return Printed("%lld", value);
}
string to_string(unsigned long long value) {
  return Printed("%llu", value);
}

}  // namespace __1
}  // namespace std
