// The document-model elements the reader hands to the host: publication, parent story, child
// stories (one per slice of the input, holding its text), and under each child story a run
// list, its character run and the run's attributes. Made by the reader's delivery and story
// assembly; once handed over they belong to the host, which deletes them through their virtual
// destructors (their storage goes back through the module's release).
#ifndef CORVANE_MODEL_ELEMENTS_H_
#define CORVANE_MODEL_ELEMENTS_H_

#include <cstdint>

#include "base/framework.h"
#include "base/import_options.h"
#include "base/module_memory.h"

namespace plaintext {

// The publication. It keeps its own copy of the settings it was made with, so that it answers
// the same after the reader has moved on to another import or is gone.
class TextPublication : public CVDPublication, public ModuleObject {
 public:
  // Without settings: no file platform and no flags.
  TextPublication();
  // With a copy of `settings` (null: as without settings).
  explicit TextPublication(const PublicationSettings* settings);
  ~TextPublication() override;

  // 507 PC, 508 Macintosh, 509 MACTEL; null without settings or for another platform.
  Value* GetFilePlatform() override;
  // Always 0.
  Value* GetVerticalAlignment() override;
  Value* GetUseTypographersQuotes() override;
  Value* GetSecondFlag() override;

 private:
  bool hasSettings;
  FilePlatform filePlatform;
  bool useTypographersQuotes;
  bool secondFlag;
};

class TextParentStory : public CVDParentStory, public ModuleObject {
 public:
  TextParentStory();
  ~TextParentStory() override;
  // Nothing to report: null.
  Value* GetStoryInfo() override;
};

// The transfer-bytes store of a child story's text.
class TextMemXferBytes : public CVMemXferBytes, public ModuleObject {
 public:
  TextMemXferBytes();
  ~TextMemXferBytes() override;
};

class TextChildStory : public CVDChildStory, public ModuleObject {
 public:
  // Makes the text store and a read stream over it; either is null when it could not be made
  // (IsComplete() then says false and the story must not be used).
  TextChildStory();
  ~TextChildStory() override;

  // A stream value over the story's text (the story keeps the stream); null without a stream.
  Value* GetTextStream() override;

  bool IsComplete() const { return textBytes != nullptr && textStream != nullptr; }
  TextMemXferBytes* TextBytes() { return textBytes; }

 private:
  CVStream* textStream;
  TextMemXferBytes* textBytes;
};

class TextRunList : public Element, public ModuleObject {
 public:
  TextRunList();
  ~TextRunList() override;
};

// A run from `start` to `end`, both included, in bytes or 16-bit units.
class TextCharacterRun : public CVDCharacterRun, public ModuleObject {
 public:
  TextCharacterRun(unsigned start, unsigned end);
  ~TextCharacterRun() override;
  Value* GetEndPosition() override;
  Value* GetStartPosition() override;

 private:
  unsigned start;
  unsigned end;
};

class TextCharacterAttributes : public CVDCharacterAttributes, public ModuleObject {
 public:
  // The fields are set by the maker right after construction.
  TextCharacterAttributes();
  ~TextCharacterAttributes() override;

  // Through the catalogue's dictionary mapping; null when it gives none (e.g. for -1).
  Value* GetDictionaryLanguage() override;
  Value* GetEncoding() override;
  Value* GetIsUnicode() override;
  Value* GetWritingScript() override;
  Value* GetCodePage() override;

  WritingScriptEnum writingScript = static_cast<WritingScriptEnum>(0);
  CodePageEnum codePage = static_cast<CodePageEnum>(27);
  std::int32_t dictionaryLanguage = -1;
  bool isUnicode = false;
  TextEncodingEnum textEncoding = static_cast<TextEncodingEnum>(2);
};

}  // namespace plaintext

#endif  // CORVANE_MODEL_ELEMENTS_H_
