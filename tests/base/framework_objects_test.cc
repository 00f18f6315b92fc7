// The making of what the framework releases (base/module_memory.h): with a type's own
// allocation operators where it declares them, else in the memory service, an array with its
// count where new[] would put it, so that the framework's release finds what it expects.
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>

#include "base/module_memory.h"
#include "gtest/gtest.h"
#include "host/memory.h"
#include "host/standin/control.h"

namespace {

unsigned long LiveBlocks() {
  return cvstandin::GetMemoryStats().liveBlocks;
}

int constructed = 0;
int destroyed = 0;
int throwAt = 0;  // the construction that throws (counted from 1), 0 for none

// A record with a destructor and no operators of its own, as Format is in our declarations.
struct Plain {
  Plain() {
    if (++constructed == throwAt) throw std::runtime_error("constructor");
  }
  ~Plain() { ++destroyed; }
  unsigned fields[5] = {};
};

// The same with array and object operators of its own, which note what they hand out.
struct Own {
  Own() {
    if (++constructed == throwAt) throw std::runtime_error("constructor");
  }
  ~Own() { ++destroyed; }
  static void* operator new[](std::size_t size) {
    if (refuseArray) throw std::bad_alloc();
    arrayBlock = ::operator new(size);
    arraySize = size;
    return arrayBlock;
  }
  static void operator delete[](void* block) noexcept {
    ++arrayReleases;
    ::operator delete(block);
  }
  static void* operator new(std::size_t size) {
    ++objectAllocations;
    return ::operator new(size);
  }
  static void operator delete(void* block) noexcept {
    ++objectReleases;
    ::operator delete(block);
  }
  unsigned fields[5] = {};

  static inline bool refuseArray = false;
  static inline void* arrayBlock = nullptr;
  static inline std::size_t arraySize = 0;
  static inline int arrayReleases = 0;
  static inline int objectAllocations = 0;
  static inline int objectReleases = 0;
};

class FrameworkObjects : public testing::Test {
 protected:
  void SetUp() override {
    cvstandin::ResetFramework();
    constructed = destroyed = throwAt = 0;
    Own::refuseArray = false;
    Own::arrayBlock = nullptr;
    Own::arraySize = 0;
    Own::arrayReleases = Own::objectAllocations = Own::objectReleases = 0;
    before = LiveBlocks();
  }
  void TearDown() override {
    cvstandin::ResetFramework();
    EXPECT_EQ(LiveBlocks(), before);
  }
  unsigned long before = 0;
};

TEST_F(FrameworkObjects, AnArrayOfATypeWithItsOwnOperatorsIsItsNewExpression) {
  Own* array = plaintext::NewFrameworkArray<Own>(3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(constructed, 3);
  EXPECT_EQ(LiveBlocks(), before);  // not the memory service's
  EXPECT_EQ(Own::arraySize, 3 * sizeof(Own) + plaintext::ArrayCookie<Own>::kSize);
  // The cookie the module writes for the other types is where this compiler puts it.
  std::size_t count = 0;
  std::memcpy(&count,
              static_cast<unsigned char*>(Own::arrayBlock) + plaintext::ArrayCookie<Own>::kCountAt,
              sizeof count);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(array),
            static_cast<unsigned char*>(Own::arrayBlock) + plaintext::ArrayCookie<Own>::kSize);
  delete[] array;  // as the framework releases it
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(Own::arrayReleases, 1);

  // Its operator new[] finds no memory and throws std::bad_alloc: no array.
  Own::refuseArray = true;
  Own* none = nullptr;
  EXPECT_NO_THROW(none = plaintext::NewFrameworkArray<Own>(2));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(constructed, 3);
}

TEST_F(FrameworkObjects, AnArrayOfAPlainTypeIsOneMemoryServiceBlockWithItsCount) {
  Plain* array = plaintext::NewFrameworkArray<Plain>(3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(constructed, 3);
  EXPECT_EQ(LiveBlocks(), before + 1);
  using Cookie = plaintext::ArrayCookie<Plain>;
  unsigned char* block = reinterpret_cast<unsigned char*>(array) - Cookie::kSize;
  std::size_t count = 0;
  std::memcpy(&count, block + Cookie::kCountAt, sizeof count);
  EXPECT_EQ(count, 3u);
  // The framework's release: destroy the records, hand the block from the cookie on back.
  while (count > 0)
    array[--count].~Plain();
  CVMemoryHandler::GetMemoryService()->DeAllocate(block);
  EXPECT_EQ(destroyed, 3);

  cvstandin::FailAllocation(1, cvstandin::FailureMode::kTransient);
  EXPECT_EQ(plaintext::NewFrameworkArray<Plain>(2), nullptr);
  EXPECT_EQ(constructed, 3);
}

TEST_F(FrameworkObjects, AConstructorThatThrowsUndoesTheArray) {
  throwAt = 2;
  EXPECT_THROW(plaintext::NewFrameworkArray<Plain>(3), std::runtime_error);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(LiveBlocks(), before);

  constructed = destroyed = 0;
  EXPECT_THROW(plaintext::NewFrameworkArray<Own>(3), std::runtime_error);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Own::arrayReleases, 1);
}

TEST_F(FrameworkObjects, AnObjectComesFromItsOwnOperatorElseTheMemoryService) {
  Own* own = plaintext::NewFrameworkObject<Own>();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(Own::objectAllocations, 1);
  EXPECT_EQ(LiveBlocks(), before);
  delete own;
  EXPECT_EQ(Own::objectReleases, 1);

  Plain* plain = plaintext::NewFrameworkObject<Plain>();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(LiveBlocks(), before + 1);
  plain->~Plain();
  CVMemoryHandler::GetMemoryService()->DeAllocate(plain);

  cvstandin::FailAllocation(1, cvstandin::FailureMode::kTransient);
  EXPECT_EQ(plaintext::NewFrameworkObject<Plain>(), nullptr);
  throwAt = constructed + 1;
  EXPECT_THROW(plaintext::NewFrameworkObject<Plain>(), std::runtime_error);
  EXPECT_EQ(LiveBlocks(), before);
}

}  // namespace
