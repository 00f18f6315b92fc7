// Values and their factories, CCVString, the owning string pointer ICVStringPtr and CVStrlcpy.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "host/standin/streams.h"
#include "host/strings.h"
#include "host/value.h"

namespace {

// The content is a long long so that one field can hold both -70000 and 4000000000; the test
// narrows it to the type of each overload before comparing.
struct NumberCase {
  const char* name;
  std::function<void(Value*&)> make;
  ValueTypeEnum type;
  long long content;
};

// Every number-valued factory: the kind it tags and the content every integer overload reads.
TEST(Values, NumberFactoriesRoundTrip) {
  // Each row pairs a factory with the type tag and the number it must carry. The numbers include a
  // negative one, one above the signed 32-bit range and a zero, so sign, width and "zero is still
  // a value" are all covered.
  const NumberCase cases[] = {
      {"bool16", [](Value*& v) { ValueUtil::CreateValueBool16(short{1}, v); }, kCVValueBool16, 1},
      {"int32", [](Value*& v) { ValueUtil::CreateValueInteger32(-70000, v); }, kCVValueInteger32,
       -70000},
      {"uint32", [](Value*& v) { ValueUtil::CreateValueUnInteger32(4000000000u, v); },
       kCVValueUnInteger32, 4000000000LL},
      {"script",
       [](Value*& v) { ValueUtil::CreateValueWritingScriptEnum(kCVWritingScriptJapanese, v); },
       kCVValueWritingScript, 1},
      {"codepage", [](Value*& v) { ValueUtil::CreateValueCodePageEnum(kCVCodePageUnicode, v); },
       kCVValueCodePage, 54},
      {"encoding",
       [](Value*& v) { ValueUtil::CreateValueTextEncodingEnum(kCVTextEncodingCodePage, v); },
       kCVValueTextEncoding, 2},
      {"dictionary",
       [](Value*& v) {
         ValueUtil::CreateValueDictionaryLanguageEnum(static_cast<DictionaryLanguageEnum>(45), v);
       },
       kCVValueDictionaryLanguage, 45},
      {"valign",
       [](Value*& v) { ValueUtil::CreateValueVerticalAlignmentEnum(kCVVerticalAlignmentTop, v); },
       kCVValueVerticalAlignment, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from null lets the assertion below tell that the factory really stored a value. The
    // caller owns that value, hence the unique_ptr.
    Value* raw = nullptr;
    c.make(raw);
    ASSERT_NE(raw, nullptr);
    std::unique_ptr<Value> value(raw);
    EXPECT_EQ(value->GetType(), c.type);
    // No row expects 12345, even after narrowing, so an overload that returns true without storing
    // anything is caught.
    int asInt = 12345;
    unsigned asUnsigned = 12345;
    short asShort = 12345;
    EXPECT_TRUE(value->GetContent(asInt));
    EXPECT_TRUE(value->GetContent(asUnsigned));
    EXPECT_TRUE(value->GetContent(asShort));
    // Content that does not fit is cut to the low bits, not refused. With a 16-bit short, -70000
    // reads as -4464 and 4000000000 as 10240; as a 32-bit int, the latter reads as -294967296.
    EXPECT_EQ(asInt, static_cast<int>(c.content));
    EXPECT_EQ(asUnsigned, static_cast<unsigned>(c.content));
    EXPECT_EQ(asShort, static_cast<short>(c.content));
    // The other kinds do not fit and stay as they were.
    CCVString text("untouched", kCVWritingScriptRoman);
    // The pointer starts at a real stream, not at null, so a refused GetContent that cleared it
    // would be noticed.
    cvstandin::MemoryStream sentinel{std::string()};
    CVStream* stream = &sentinel;
    EXPECT_FALSE(value->GetContent(text));
    EXPECT_FALSE(value->GetContent(stream));
    EXPECT_TRUE(text == "untouched");
    EXPECT_EQ(stream, &sentinel);
  }
}

TEST(Values, StringValueHoldsItsOwnCopy) {
  Value* raw = nullptr;
  {
    // The source string is changed and then destroyed before the value is read. A value that
    // shared its bytes would show "changed" or read freed memory.
    CCVString original("Big Endian", kCVWritingScriptJapanese);
    ValueUtil::CreateValueString(original, raw);
    original.SetCString("changed");
  }
  std::unique_ptr<Value> value(raw);
  EXPECT_EQ(value->GetType(), kCVValueString);
  CCVString text(kCVWritingScriptDefault);
  ASSERT_TRUE(value->GetContent(text));
  EXPECT_STREQ(text.GetCString(), "Big Endian");
  // The script has to travel with the text, through the factory and again through GetContent.
  EXPECT_EQ(text.GetWritingScript(), kCVWritingScriptJapanese);
  int number = 7;
  EXPECT_FALSE(value->GetContent(number));
  EXPECT_EQ(number, 7);
}

TEST(Values, StreamValueRefersToTheStreamWithoutOwningIt) {
  // The stream lives on the stack, so a value that deleted it would break the program.
  cvstandin::MemoryStream stream(std::string("abc"));
  CVStream* pointer = &stream;
  Value* raw = nullptr;
  ValueUtil::CreateValueStream(pointer, raw);
  EXPECT_EQ(pointer, &stream);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->GetType(), kCVValueStream);
  CVStream* got = nullptr;
  EXPECT_TRUE(raw->GetContent(got));
  EXPECT_EQ(got, &stream);
  int number = 7;
  EXPECT_FALSE(raw->GetContent(number));
  // The value is deleted by hand, before the end of the test, so that the stream can still be read
  // afterwards.
  delete raw;
  char byte = 0;
  EXPECT_EQ(stream.Read(&byte, 1), 1);  // still alive after the value is gone
}

TEST(Strings, CCVStringCopiesItsBytes) {
  CCVString empty(kCVWritingScriptDefault);
  EXPECT_STREQ(empty.GetCString(), "");
  EXPECT_TRUE(empty == "");
  // A null C string counts as empty text, both here and in SetCString below.
  EXPECT_TRUE(CCVString(nullptr, kCVWritingScriptRoman) == "");

  char buffer[] = "PC";
  CCVString text(buffer, kCVWritingScriptRoman);
  buffer[0] = 'X';
  EXPECT_STREQ(text.GetCString(), "PC");
  EXPECT_TRUE(text == "PC");
  // One operand is shorter and the next longer than "PC": equality needs the whole text to match,
  // not just a common prefix.
  EXPECT_FALSE(text == "P");
  EXPECT_FALSE(text == "PC ");
  EXPECT_FALSE(text == nullptr);

  CCVString copy(text);
  text.SetCString("Macintosh");
  EXPECT_STREQ(copy.GetCString(), "PC");
  copy = text;
  EXPECT_STREQ(copy.GetCString(), "Macintosh");
  // The second name leads to a self-assignment. Releasing the old bytes before copying would lose
  // the text.
  const CCVString& itself = copy;
  copy = itself;
  EXPECT_STREQ(copy.GetCString(), "Macintosh");
  // The argument points into the string's own buffer, so the new copy must be made before the old
  // buffer goes.
  copy.SetCString(copy.GetCString());
  EXPECT_STREQ(copy.GetCString(), "Macintosh");
  copy.SetCString(nullptr);
  EXPECT_STREQ(copy.GetCString(), "");

  // The temporary string dies at the end of this statement, so the clone must have its own text
  // and script. The caller deletes the clone.
  std::unique_ptr<ICVString> clone(CCVString("MACTEL", kCVWritingScriptJapanese).Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetCString(), "MACTEL");
  EXPECT_EQ(clone->GetWritingScript(), kCVWritingScriptJapanese);
}

TEST(Strings, StringPointerCopiesAndCompares) {
  ICVStringPtr none;
  ICVStringPtr alsoNone;
  EXPECT_EQ(none.GetPtr(), nullptr);
  EXPECT_TRUE(none == alsoNone);

  ICVStringPtr held(new CCVString("ANSI", kCVWritingScriptRoman));
  // An empty pointer is tried on either side, because the comparison must not look for text behind
  // a null.
  EXPECT_FALSE(held == none);
  EXPECT_FALSE(none == held);

  ICVStringPtr copy(held);  // a clone, not a second owner of the same string
  ASSERT_NE(copy.GetPtr(), nullptr);
  EXPECT_NE(copy.GetPtr(), held.GetPtr());
  EXPECT_STREQ(copy->GetCString(), "ANSI");
  EXPECT_TRUE(copy == held);

  // The constructor above took over a heap string, but assignment from a plain pointer must copy:
  // this string is const and on the stack.
  const CCVString other("Unicode", kCVWritingScriptRoman);
  copy = &other;
  EXPECT_NE(copy.GetPtr(), &other);
  EXPECT_STREQ((*copy).GetCString(), "Unicode");
  EXPECT_FALSE(copy == held);

  copy.CopyString(CCVString("ANSI", kCVWritingScriptJapanese));
  EXPECT_TRUE(copy == held);  // texts compare, not scripts

  const ICVStringPtr& itself = copy;
  copy = itself;
  EXPECT_STREQ(copy->GetCString(), "ANSI");
  // The cast selects assignment from a string pointer; null there empties the holder.
  copy = static_cast<const ICVString*>(nullptr);
  EXPECT_EQ(copy.GetPtr(), nullptr);
}

TEST(Strings, ComparisonWithAPointerDoesNotTakeItOver) {
  ICVStringPtr held(new CCVString("ShiftJis", kCVWritingScriptJapanese));
  // Both compared strings live on the stack: a comparison that took one over would delete it.
  CCVString same("ShiftJis", kCVWritingScriptRoman);
  CCVString different("ANSI", kCVWritingScriptRoman);
  EXPECT_TRUE(held == static_cast<const ICVString*>(&same));
  EXPECT_FALSE(held == static_cast<const ICVString*>(&different));
  // Null equals only an empty holder, as the next line shows, and not one that has text.
  EXPECT_FALSE(held == static_cast<const ICVString*>(nullptr));
  EXPECT_TRUE(ICVStringPtr() == static_cast<const ICVString*>(nullptr));
  EXPECT_STREQ(same.GetCString(), "ShiftJis");
  EXPECT_STREQ(held->GetCString(), "ShiftJis");
  // The conversion lends the held string without copying it, so the result must not be deleted or
  // outlive the holder.
  const ICVString* asPointer = held;
  EXPECT_EQ(asPointer, held.GetPtr());
}

TEST(Strings, StrlcpyTruncatesAndTerminates) {
  // The size counts the terminator: 11 leaves room for ten characters, so "0123456789" fits
  // exactly and one more character is cut. Size 1 leaves room for the terminator alone, and size 0
  // for nothing.
  const struct {
    const char* source;
    unsigned long size;
    const char* expected;  // null: the destination is not touched
  } cases[] = {
      {"txt", 11, "txt"},
      {"0123456789", 11, "0123456789"},
      {"0123456789A", 11, "0123456789"},
      {"hello", 5, "hell"},
      {"hello", 1, ""},
      {"hello", 0, nullptr},
      {"", 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " into " + std::to_string(c.size));
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // The result is the full source length even when the copy is cut. "hello" into 5 stores "hell"
    // and returns 5, so a result not below the size means truncation.
    EXPECT_EQ(CVStrlcpy(buffer, c.source, c.size), std::strlen(c.source));
    if (c.expected == nullptr) {
      EXPECT_EQ(buffer[0], '#');
      continue;
    }
    EXPECT_STREQ(buffer, c.expected);
    // Nothing is written past the terminator.
    EXPECT_EQ(buffer[std::strlen(c.expected) + 1], '#');
  }
}

}  // namespace
