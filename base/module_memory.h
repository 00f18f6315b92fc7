// The module's own allocation and release functions. Every object the module creates takes its
// storage from the framework's memory service through these, and goes back there. Allocation
// returns null when the service is exhausted (or there is none) and never throws; callers check.
//
// NewFrameworkArray and NewFrameworkObject make an array or an object of a framework type that
// the framework then owns and releases: with the type's own operators where it declares them,
// else in the module's allocation, so that the framework's release of it matches its making.
//
// ModuleObject gives a class the matching class-specific operator new and delete, so that a
// plain new-expression of a module class yields null instead of throwing, and the framework's
// delete of such an object (through a virtual destructor) returns the storage to the service.
#ifndef CORVANE_BASE_MODULE_MEMORY_H_
#define CORVANE_BASE_MODULE_MEMORY_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace plaintext {

// Looks the framework's memory service up; called once when the module loads. Allocation
// looks it up again for as long as none was found.
void LookUpMemoryService() noexcept;

void* ModuleAllocate(std::size_t size) noexcept;
void ModuleRelease(void* block) noexcept;
void* ModuleAllocateArray(std::size_t size) noexcept;
void ModuleReleaseArray(void* block) noexcept;

class ModuleObject {
 public:
  static void* operator new(std::size_t size) noexcept { return ModuleAllocate(size); }
  static void operator delete(void* block) noexcept { ModuleRelease(block); }
  static void* operator new[](std::size_t size) noexcept { return ModuleAllocateArray(size); }
  static void operator delete[](void* block) noexcept { ModuleReleaseArray(block); }
};

// The array cookie of a new-expression of T[] when T has a destructor, as the compiler lays it
// out: the element count, a size_t, in front of the elements, padded to T's alignment. The
// Microsoft ABI puts the count at the start of the cookie, the Itanium ABI at its end; for a T
// aligned no more than size_t both are the one size_t just before the first element.
template <typename T>
struct ArrayCookie {
  static constexpr std::size_t kSize = std::max(sizeof(std::size_t), alignof(T));
#if defined(_MSC_VER)
  static constexpr std::size_t kCountAt = 0;
#else
  static constexpr std::size_t kCountAt = kSize - sizeof(std::size_t);
#endif
};

// `count` default-constructed objects of a framework type T in one block of the module's array
// allocation, with their count stored as `new T[count]` stores it, so that whoever receives the
// array can destroy it as an array. Null when the block cannot be had. An exception from a
// constructor destroys the objects made so far, releases the block and propagates.
template <typename T>
T* NewCountedArray(std::size_t count) {
  using Cookie = ArrayCookie<T>;
  if (count > (static_cast<std::size_t>(-1) - Cookie::kSize) / sizeof(T)) return nullptr;
  auto* block = static_cast<unsigned char*>(ModuleAllocateArray(Cookie::kSize + count * sizeof(T)));
  if (block == nullptr) return nullptr;
  std::memcpy(block + Cookie::kCountAt, &count, sizeof count);
  T* elements = reinterpret_cast<T*>(block + Cookie::kSize);
  std::size_t made = 0;
  try {
    for (; made < count; ++made)
      ::new (static_cast<void*>(elements + made)) T;
  } catch (...) {
    while (made > 0)
      elements[--made].~T();
    ModuleReleaseArray(block);
    throw;
  }
  return elements;
}

// Whether a framework class declares its own allocation operators.
template <typename T>
concept DeclaresArrayNew = requires(std::size_t size) {
  T::operator new[](size);
};
template <typename T>
concept DeclaresArrayDelete = requires(void* block) {
  T::operator delete[](block);
};
template <typename T>
concept DeclaresObjectNew = requires(std::size_t size) {
  T::operator new(size);
};
template <typename T>
concept DeclaresObjectDelete = requires(void* block) {
  T::operator delete(block);
};

// `count` default-constructed objects of a framework type T that the framework releases as an
// array. A T with its own operator new[] is made by new T[count], and the framework's delete[]
// then reaches the matching operator delete[]. Otherwise the module's array allocation with
// the count stored as new[] stores it (NewCountedArray), which a framework releases by
// destroying the objects and handing the block, from its cookie on, to the memory service.
// Null when no storage can be had.
template <typename T>
T* NewFrameworkArray(std::size_t count) {
  if constexpr (DeclaresArrayNew<T>) {
    try {
      return new T[count];
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  } else {
    // The count is stored in front of the objects only for a type with a destructor, and a
    // class operator delete[] without its operator new[] would look for a block of its own.
    static_assert(!std::is_trivially_destructible_v<T>,
                  "an array of a trivially destructible type carries no count");
    static_assert(!DeclaresArrayDelete<T>, "operator delete[] declared without operator new[]");
    return NewCountedArray<T>(count);
  }
}

// A default-constructed object of a framework type T that the framework releases. A T with its
// own operator new is made by new T, so that the framework's delete reaches the matching
// operator delete (what that operator throws is the framework's, and propagates); otherwise
// the module's allocation, which a framework releases by destroying the object and handing the
// block to the memory service, and null when no storage can be had. An exception from the
// constructor releases the storage and propagates.
template <typename T>
T* NewFrameworkObject() {
  if constexpr (DeclaresObjectNew<T>) {
    return new T;
  } else {
    static_assert(!DeclaresObjectDelete<T>, "operator delete declared without operator new");
    void* block = ModuleAllocate(sizeof(T));
    if (block == nullptr) return nullptr;
    try {
      return ::new (block) T;
    } catch (...) {
      ModuleRelease(block);
      throw;
    }
  }
}

}  // namespace plaintext

#endif  // CORVANE_BASE_MODULE_MEMORY_H_
