// The module's allocation functions, routed to the framework's memory service.
#include "base/module_memory.h"

#include <limits>

#include "base/framework.h"

namespace plaintext {
namespace {

CVMemoryService* memoryService = nullptr;

CVMemoryService* Service() noexcept {
  if (memoryService == nullptr) LookUpMemoryService();
  return memoryService;
}

void* Allocate(std::size_t size) noexcept {
  if (size > std::numeric_limits<unsigned>::max()) return nullptr;
  CVMemoryService* service = Service();
  if (service == nullptr) return nullptr;
  // A zero-byte request still gets a distinct block.
  return service->Allocate(size == 0 ? 1u : static_cast<unsigned>(size));
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  // A block exists only if a service handed it out, so the service is known here.
  if (memoryService != nullptr) memoryService->DeAllocate(block);
}

}  // namespace

void LookUpMemoryService() noexcept {
  memoryService = CVMemoryHandler::GetMemoryService();
}

void* ModuleAllocate(std::size_t size) noexcept {
  return Allocate(size);
}
void ModuleRelease(void* block) noexcept {
  Release(block);
}
void* ModuleAllocateArray(std::size_t size) noexcept {
  return Allocate(size);
}
void ModuleReleaseArray(void* block) noexcept {
  Release(block);
}

}  // namespace plaintext
