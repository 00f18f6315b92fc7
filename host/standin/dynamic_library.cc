/*
 * Wraps the platform's loader behind one set of functions, with a Windows half and a dlopen half
 * chosen at compile time. A handle from OpenLibrary goes to FindLibrarySymbol and finally to
 * CloseLibrary, once for each successful open. After a null from OpenLibrary, LibraryError should
 * be asked at once. Windows keeps the failure code per thread here, while the other half relies on
 * dlerror's own state.
 */
#include "host/standin/dynamic_library.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace cvstandin {

#ifdef _WIN32

namespace {

// Saved by OpenLibrary because later system calls may overwrite the value that GetLastError
// returns.
thread_local DWORD lastError = 0;

// The first conversion call only measures and the second fills. Empty text returns early because
// MultiByteToWideChar rejects a length of 0.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// `path` made absolute, so that a relative path names a file and never starts a search.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  // The measuring call counts the terminator, the filling call does not: a path of 8 characters
  // gives length 9 and written 8. A written value of 9 or more means the buffer was too small.
  if (written == 0 || written >= length) return wide;
  full.resize(written);
  return full;
}

}  // namespace

void* OpenLibrary(const std::string& path) {
  // The loaded object's own directory is searched for the DLLs it needs, as for a program.
  HMODULE module = LoadLibraryExW(FullPath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  lastError = module == nullptr ? GetLastError() : 0;
  return reinterpret_cast<void*>(module);
}

void* FindLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool IsLibraryLoaded(const std::string& path) {
  HMODULE module = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, FullPath(path).c_str(),
                            &module) != 0;
}

std::string LibraryError() {
  if (lastError == 0) return "no error";
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, lastError, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length != 0 && text != nullptr ? std::string(text, length) : "";
  if (text != nullptr) LocalFree(text);
  // System messages end in a period and a line break; trimming them leaves one line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "system error " + std::to_string(lastError);
  return message;
}

#else

void* OpenLibrary(const std::string& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}

void CloseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

bool IsLibraryLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  // RTLD_NOLOAD still takes a reference when it finds the object, so it is dropped again here.
  dlclose(handle);
  return true;
}

std::string LibraryError() {
  // dlerror clears its message when read, so a second call in a row gives "no error".
  const char* reason = dlerror();
  return reason != nullptr ? reason : "no error";
}

#endif

}  // namespace cvstandin
