// The out-of-line members of the standard exception classes, as libc++ declares them when it
// is used header-only in this ABI: std::exception, the std::bad_alloc family and the
// std::logic_error and std::runtime_error families. What they hold is libc++'s shared message
// string (__libcpp_refstring): here a pointer to a heap copy of the message preceded by its
// reference count. Catching works across DLLs by the type descriptors' decorated names
// (.?AVbad_alloc@std@@ and so on), which are the names in every MSVC-ABI program.
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace std {

exception::~exception() noexcept {}
const char* exception::what() const noexcept {
  return "std::exception";
}

bad_alloc::bad_alloc() noexcept {}
bad_alloc::~bad_alloc() noexcept {}
const char* bad_alloc::what() const noexcept {
  return "std::bad_alloc";
}

bad_array_new_length::bad_array_new_length() noexcept {}
bad_array_new_length::~bad_array_new_length() noexcept {}
const char* bad_array_new_length::what() const noexcept {
  return "bad_array_new_length";
}

}  // namespace std

namespace {

// A message block: the count, then the text. A message that cannot be copied (no memory) is
// shown as a fixed text, which is never counted.
struct Message {
  long count;
  char text[1];
};
const char kNoMemory[] = "(no memory for the message)";

Message* Block(const char* text) {
  return reinterpret_cast<Message*>(const_cast<char*>(text) - offsetof(Message, text));
}

}  // namespace

namespace std {
inline namespace __1 {

__libcpp_refstring::__libcpp_refstring(const char* message) {
  const std::size_t length = std::strlen(message);
  auto* block = static_cast<Message*>(std::malloc(offsetof(Message, text) + length + 1));
  if (block == nullptr) {
    __imp_ = kNoMemory;
    return;
  }
  block->count = 1;
  std::memcpy(block->text, message, length + 1);
  __imp_ = block->text;
}

bool __libcpp_refstring::__uses_refcount() const {
  return __imp_ != kNoMemory;
}

__libcpp_refstring::__libcpp_refstring(const __libcpp_refstring& other) noexcept
    : __imp_(other.__imp_) {
  if (__uses_refcount()) _InterlockedIncrement(&Block(__imp_)->count);
}

__libcpp_refstring& __libcpp_refstring::operator=(const __libcpp_refstring& other) noexcept {
  if (other.__uses_refcount()) _InterlockedIncrement(&Block(other.__imp_)->count);
  if (__uses_refcount() && _InterlockedDecrement(&Block(__imp_)->count) == 0)
    std::free(Block(__imp_));
  __imp_ = other.__imp_;
  return *this;
}

__libcpp_refstring::~__libcpp_refstring() {
  if (__uses_refcount() && _InterlockedDecrement(&Block(__imp_)->count) == 0)
    std::free(Block(__imp_));
}

}  // namespace __1

logic_error::logic_error(const string& message) : __imp_(message.c_str()) {}
logic_error::logic_error(const char* message) : __imp_(message) {}
logic_error::logic_error(const logic_error& other) noexcept
    : exception(other), __imp_(other.__imp_) {}
logic_error& logic_error::operator=(const logic_error& other) noexcept {
  __imp_ = other.__imp_;
  return *this;
}
logic_error::~logic_error() noexcept {}
const char* logic_error::what() const noexcept {
  return __imp_.c_str();
}

runtime_error::runtime_error(const string& message) : __imp_(message.c_str()) {}
runtime_error::runtime_error(const char* message) : __imp_(message) {}
runtime_error::runtime_error(const runtime_error& other) noexcept
    : exception(other), __imp_(other.__imp_) {}
runtime_error& runtime_error::operator=(const runtime_error& other) noexcept {
  __imp_ = other.__imp_;
  return *this;
}
runtime_error::~runtime_error() noexcept {}
const char* runtime_error::what() const noexcept {
  return __imp_.c_str();
}

domain_error::~domain_error() noexcept {}
invalid_argument::~invalid_argument() noexcept {}
length_error::~length_error() noexcept {}
out_of_range::~out_of_range() noexcept {}
range_error::~range_error() noexcept {}
overflow_error::~overflow_error() noexcept {}
underflow_error::~underflow_error() noexcept {}

}  // namespace std
