// GoogleTest fixture of the tests that play the host: the module loaded as the framework loads
// it, its one reader, a sound framework, and the memory blocks that were live at the start.
#ifndef CORVANE_TESTS_SUPPORT_READER_TEST_H_
#define CORVANE_TESTS_SUPPORT_READER_TEST_H_

#include "gtest/gtest.h"
#include "host/standin/control.h"
#include "tests/support/module_harness.h"

namespace cvtest {

template <typename Base = ::testing::Test>
class ReaderTestBase : public Base {
 protected:
  void SetUp() override {
    cvstandin::ResetFramework();
    ASSERT_TRUE(module.Loaded());
    reader = module.GetReader();
    ASSERT_NE(reader, nullptr);
    liveBefore = cvstandin::GetMemoryStats().liveBlocks;
  }
  void TearDown() override {
    delete reader;
    cvstandin::ResetFramework();
  }

  // Blocks of the memory service live now that were not at the start.
  unsigned long LiveBlocks() const { return cvstandin::GetMemoryStats().liveBlocks - liveBefore; }

  LoadedModule module;
  CVReader* reader = nullptr;
  unsigned long liveBefore = 0;
};

using ReaderTest = ReaderTestBase<>;

}  // namespace cvtest

#endif  // CORVANE_TESTS_SUPPORT_READER_TEST_H_
