// The string-table lookup on Windows: the table is read out of a loaded DLL's string-table
// resources (string_note_library.rc), found by the module handle or by an address inside it.
#include <string>

#include "gtest/gtest.h"
#include "host/standin/dynamic_library.h"
#include "host/standin/resources.h"

namespace {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* path) : handle_(cvstandin::OpenLibrary(path)) {}
  ~LoadedLibrary() {
    cvstandin::SetResourceModule(nullptr);
    cvstandin::CloseLibrary(handle_);
  }
  void* Handle() const { return handle_; }

 private:
  void* handle_;
};

TEST(StringResources, ReadFromEveryLanguageOfTheTable) {
  LoadedLibrary library(CV_STRING_NOTE_LIBRARY);
  ASSERT_NE(library.Handle(), nullptr) << cvstandin::LibraryError();
  ASSERT_TRUE(cvstandin::SetResourceModule(library.Handle()));
  EXPECT_EQ(cvstandin::StringCount(), 4);
  const struct {
    unsigned id;
    unsigned language;
    const char* text;  // null: no entry
  } cases[] = {
      {100, 1033, "Yes"},
      {101, 1033, "Platform"},
      {100, 1031, "Ja"},
      {103, 1033,
       "Gr\xC3\xB6\xC3\x9F"
       "e"},                 // UTF-16 in the resource, UTF-8 here
      {102, 1033, nullptr},  // an empty resource string is no entry
      {101, 1031, nullptr},
      {99, 1033, nullptr},  // same block as 100, never given
      {999, 1033, nullptr},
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

TEST(StringResources, FoundByAnAddressInsideTheLibrary) {
  LoadedLibrary library(CV_STRING_NOTE_LIBRARY);
  ASSERT_NE(library.Handle(), nullptr) << cvstandin::LibraryError();
  void* anchor = cvstandin::FindLibrarySymbol(library.Handle(), "CvTestStringNoteAnchor");
  ASSERT_NE(anchor, nullptr);
  ASSERT_TRUE(cvstandin::SetResourceModuleContaining(anchor));
  EXPECT_EQ(cvstandin::StringCount(), 4);
  EXPECT_STREQ(cvstandin::LookUpString(101), "Platform");

  // The test program carries no string table: the lookup then has none.
  static const int inProgram = 0;
  EXPECT_FALSE(cvstandin::SetResourceModuleContaining(&inProgram));
  EXPECT_EQ(cvstandin::StringCount(), 0);
  EXPECT_FALSE(cvstandin::SetResourceModuleContaining(nullptr));
}

TEST(StringResources, MalformedBlockCountsAsNone) {
  LoadedLibrary sound(CV_STRING_NOTE_LIBRARY);
  ASSERT_TRUE(cvstandin::SetResourceModule(sound.Handle()));
  LoadedLibrary broken(CV_BROKEN_NOTE_LIBRARY);
  ASSERT_NE(broken.Handle(), nullptr) << cvstandin::LibraryError();
  // Its sound blocks are not taken either, and the earlier table is gone.
  EXPECT_FALSE(cvstandin::SetResourceModule(broken.Handle()));
  EXPECT_EQ(cvstandin::StringCount(), 0);
  EXPECT_EQ(cvstandin::LookUpString(100), nullptr);
}

// The texts are copied out: they outlive the library until the table is replaced.
TEST(StringResources, TextsOutliveTheLibrary) {
  const char* text = nullptr;
  {
    void* handle = cvstandin::OpenLibrary(CV_STRING_NOTE_LIBRARY);
    ASSERT_NE(handle, nullptr) << cvstandin::LibraryError();
    ASSERT_TRUE(cvstandin::SetResourceModule(handle));
    text = cvstandin::LookUpString(101);
    cvstandin::CloseLibrary(handle);
  }
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Platform");
  EXPECT_STREQ(cvstandin::LookUpString(101), "Platform");
  cvstandin::SetResourceModule(nullptr);
}

}  // namespace
