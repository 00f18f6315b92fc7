// The string-table lookup: the table is read out of a loaded object's notes, found by the
// object's dlopen handle or by an address inside it.
#include <dlfcn.h>

#include <string>

#include "gtest/gtest.h"
#include "host/standin/resources.h"

namespace {

class LoadedObject {
 public:
  explicit LoadedObject(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedObject() {
    cvstandin::SetResourceModule(nullptr);
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* Handle() const { return handle_; }

 private:
  void* handle_;
};

TEST(StringTable, ReadFromTheModuleNotes) {
  LoadedObject library(CV_STRING_NOTE_LIBRARY);
  ASSERT_NE(library.Handle(), nullptr) << dlerror();
  ASSERT_TRUE(cvstandin::SetResourceModule(library.Handle()));
  // Five entries; the two notes of another type or owner are passed over.
  EXPECT_EQ(cvstandin::StringCount(), 5);
  const struct {
    unsigned id;
    unsigned language;
    const char* text;  // null: no entry
  } cases[] = {
      {100, 1033, "Yes"},
      {101, 1033, "Platform"},
      {102, 1033, ""},
      {100, 1031, "Ja"},
      {103, 1033,
       "Gr\xC3\xB6\xC3\x9F"
       "e"},
      {101, 1031, nullptr},
      {999, 1033, nullptr},
      {104, 1033, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.language));
    const char* text = cvstandin::LookUpString(c.id, c.language);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::string(text), c.text);
    }
  }
  EXPECT_STREQ(cvstandin::LookUpString(100), "Yes");  // English (United States) by default

  EXPECT_FALSE(cvstandin::SetResourceModule(nullptr));
  EXPECT_EQ(cvstandin::StringCount(), 0);
  EXPECT_EQ(cvstandin::LookUpString(100), nullptr);
}

TEST(StringTable, FoundByAnAddressInsideTheObject) {
  LoadedObject library(CV_STRING_NOTE_LIBRARY);
  ASSERT_NE(library.Handle(), nullptr) << dlerror();
  void* anchor = dlsym(library.Handle(), "CvTestStringNoteAnchor");
  ASSERT_NE(anchor, nullptr);
  ASSERT_TRUE(cvstandin::SetResourceModuleContaining(anchor));
  EXPECT_EQ(cvstandin::StringCount(), 5);
  EXPECT_STREQ(cvstandin::LookUpString(101), "Platform");

  // The test program carries no table: the lookup then has none.
  static const int inProgram = 0;
  EXPECT_FALSE(cvstandin::SetResourceModuleContaining(&inProgram));
  EXPECT_EQ(cvstandin::StringCount(), 0);
  EXPECT_FALSE(cvstandin::SetResourceModuleContaining(nullptr));
}

TEST(StringTable, MalformedTableCountsAsNone) {
  LoadedObject sound(CV_STRING_NOTE_LIBRARY);
  ASSERT_TRUE(cvstandin::SetResourceModule(sound.Handle()));
  LoadedObject broken(CV_BROKEN_NOTE_LIBRARY);
  ASSERT_NE(broken.Handle(), nullptr) << dlerror();
  // The last entry runs past its note: no entry of it is taken, and the earlier table is gone.
  EXPECT_FALSE(cvstandin::SetResourceModule(broken.Handle()));
  EXPECT_EQ(cvstandin::StringCount(), 0);
  EXPECT_EQ(cvstandin::LookUpString(100), nullptr);
}

// The texts are copied out: they outlive the loaded object until the table is replaced.
TEST(StringTable, TextsOutliveTheObject) {
  const char* text = nullptr;
  {
    void* handle = dlopen(CV_STRING_NOTE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_TRUE(cvstandin::SetResourceModule(handle));
    text = cvstandin::LookUpString(101);
    dlclose(handle);
  }
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Platform");
  EXPECT_STREQ(cvstandin::LookUpString(101), "Platform");
  cvstandin::SetResourceModule(nullptr);
}

}  // namespace
