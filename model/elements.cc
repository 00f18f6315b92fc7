// The element classes and their getters.
#include "model/elements.h"

#include "base/framework.h"
#include "options/catalogue.h"

namespace plaintext {
namespace {

// The factories get a modifiable variable of the module's: one that takes its content by
// `const T&` binds it as well as one that takes `T&`.
Value* Bool16(bool flag) {
  Value* value = nullptr;
  short content = flag ? 1 : 0;
  ValueUtil::CreateValueBool16(content, value);
  return value;
}

// The file-platform values: 507 PC, 508 Macintosh, 509 MACTEL, one past this base for each
// platform in FilePlatform's order.
constexpr std::int32_t kFilePlatformValueBase = 506;

}  // namespace

TextPublication::TextPublication() : TextPublication(nullptr) {}

TextPublication::TextPublication(const PublicationSettings* settings)
    : CVDPublication(kPublicationElement),
      hasSettings(settings != nullptr),
      filePlatform(settings != nullptr ? settings->filePlatform : FilePlatform::kNone),
      useTypographersQuotes(settings != nullptr && settings->useTypographersQuotes),
      secondFlag(settings != nullptr && settings->secondFlag) {}

TextPublication::~TextPublication() = default;

Value* TextPublication::GetFilePlatform() {
  const auto platform = static_cast<std::int32_t>(filePlatform);
  const auto first = static_cast<std::int32_t>(FilePlatform::kPc);
  const auto last = static_cast<std::int32_t>(FilePlatform::kMactel);
  if (!hasSettings || platform < first || platform > last) return nullptr;
  Value* value = nullptr;
  int content = kFilePlatformValueBase + platform;
  ValueUtil::CreateValueInteger32(content, value);
  return value;
}

Value* TextPublication::GetVerticalAlignment() {
  Value* value = nullptr;
  auto content = static_cast<VerticalAlignmentEnum>(0);
  ValueUtil::CreateValueVerticalAlignmentEnum(content, value);
  return value;
}

Value* TextPublication::GetUseTypographersQuotes() {
  return hasSettings ? Bool16(useTypographersQuotes) : nullptr;
}

Value* TextPublication::GetSecondFlag() {
  return hasSettings ? Bool16(secondFlag) : nullptr;
}

TextParentStory::TextParentStory() : CVDParentStory(kParentStoryElement) {}
TextParentStory::~TextParentStory() = default;
Value* TextParentStory::GetStoryInfo() {
  return nullptr;
}

TextMemXferBytes::TextMemXferBytes() = default;
TextMemXferBytes::~TextMemXferBytes() = default;

TextChildStory::TextChildStory()
    : CVDChildStory(kChildStoryElement), textStream(nullptr), textBytes(nullptr) {
  textBytes = new TextMemXferBytes;
  // Without a store there is nothing to read; the framework is not asked for a stream over
  // nothing.
  if (textBytes != nullptr) textStream = CVStreamUtilRef::CreateMemoryStreamRead(textBytes);
}

TextChildStory::~TextChildStory() {
  // The stream reads the store and does not own it; the story releases both, the stream first.
  delete textStream;
  textStream = nullptr;
  delete textBytes;
  textBytes = nullptr;
}

Value* TextChildStory::GetTextStream() {
  if (textStream == nullptr) return nullptr;
  Value* value = nullptr;
  ValueUtil::CreateValueStream(textStream, value);
  return value;
}

TextRunList::TextRunList() : Element(kRunListElement) {}
TextRunList::~TextRunList() = default;

TextCharacterRun::TextCharacterRun(unsigned start, unsigned end)
    : CVDCharacterRun(kCharacterRunElement), start(start), end(end) {}
TextCharacterRun::~TextCharacterRun() = default;

Value* TextCharacterRun::GetEndPosition() {
  Value* value = nullptr;
  ValueUtil::CreateValueUnInteger32(end, value);
  return value;
}

Value* TextCharacterRun::GetStartPosition() {
  Value* value = nullptr;
  ValueUtil::CreateValueUnInteger32(start, value);
  return value;
}

TextCharacterAttributes::TextCharacterAttributes()
    : CVDCharacterAttributes(kCharacterAttributesElement) {}
TextCharacterAttributes::~TextCharacterAttributes() = default;

Value* TextCharacterAttributes::GetDictionaryLanguage() {
  const std::optional<int> language = DictionaryLanguageForOption(dictionaryLanguage);
  if (!language.has_value()) return nullptr;
  Value* value = nullptr;
  auto content = static_cast<DictionaryLanguageEnum>(*language);
  ValueUtil::CreateValueDictionaryLanguageEnum(content, value);
  return value;
}

Value* TextCharacterAttributes::GetEncoding() {
  Value* value = nullptr;
  ValueUtil::CreateValueTextEncodingEnum(textEncoding, value);
  return value;
}

Value* TextCharacterAttributes::GetIsUnicode() {
  return Bool16(isUnicode);
}

Value* TextCharacterAttributes::GetWritingScript() {
  Value* value = nullptr;
  ValueUtil::CreateValueWritingScriptEnum(writingScript, value);
  return value;
}

Value* TextCharacterAttributes::GetCodePage() {
  Value* value = nullptr;
  ValueUtil::CreateValueCodePageEnum(codePage, value);
  return value;
}

}  // namespace plaintext
