// The second declaration set's memory service: Allocate and DeAllocate in slots 2 and 3, after a
// query of its own.
#ifndef CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_MEMORY_H_
#define CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_MEMORY_H_

#include "host/cv_api.h"

#define CV_MEMORY_SERVICE_VIRTUAL 1
#define CV_MEMORY_SERVICE_HAS_AVAILABLE 1

class CV_API CVMemoryService {
 public:
  virtual ~CVMemoryService();
  // Bytes that can still be had, or 0 when the service does not say.
  virtual unsigned long GetAvailableBytes();
  virtual void* Allocate(unsigned size) = 0;
  virtual void DeAllocate(void* block) = 0;
};

class CV_API CVMemoryHandler {
 public:
  static CVMemoryService* GetMemoryService();
};

#endif  // CORVANE_TESTS_FRAMEWORK_VARIANT_HOST_MEMORY_H_
