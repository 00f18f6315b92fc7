// The module's own allocation and release functions. Every object the module creates takes its
// storage from the framework's memory service through these, and goes back there. Allocation
// returns null when the service is exhausted (or there is none) and never throws; callers check.
//
// ModuleObject gives a class the matching class-specific operator new and delete, so that a
// plain new-expression of a module class yields null instead of throwing, and the framework's
// delete of such an object (through a virtual destructor) returns the storage to the service.
#ifndef CORVANE_BASE_MODULE_MEMORY_H_
#define CORVANE_BASE_MODULE_MEMORY_H_

#include <cstddef>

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

}  // namespace plaintext

#endif  // CORVANE_BASE_MODULE_MEMORY_H_
