// The framework's memory service. Reader modules take the storage of every object they create
// from it, and the framework releases objects and arrays that a module hands over back to it.
#ifndef CORVANE_HOST_MEMORY_H_
#define CORVANE_HOST_MEMORY_H_

#include "host/cv_api.h"

class CV_API CVMemoryService {
 public:
  virtual ~CVMemoryService();
  // Returns a block of at least `size` bytes, aligned for any object, or null when exhausted.
  // Never throws.
  virtual void* Allocate(unsigned size) = 0;
  // Returns a block from Allocate to the service. Null is ignored.
  virtual void DeAllocate(void* block) = 0;
};

// For the stand-in's sources (see host/value.h): whether the service's operations are virtual,
// and whether it declares a GetAvailableBytes before Allocate.
#define CV_MEMORY_SERVICE_VIRTUAL 1
#define CV_MEMORY_SERVICE_HAS_AVAILABLE 0

class CV_API CVMemoryHandler {
 public:
  // The process's memory service, or null when the framework offers none.
  static CVMemoryService* GetMemoryService();
};

#endif  // CORVANE_HOST_MEMORY_H_
