// Document-model element classes of the framework. Each declares, as virtual getters in the
// framework's slot order, the properties the host may ask about; a getter returns a new Value
// that the caller owns, or null when there is nothing to report. The framework's own
// implementations report nothing (null); readers derive from these classes and override the
// getters they answer.
#ifndef CORVANE_HOST_DOCUMENT_MODEL_H_
#define CORVANE_HOST_DOCUMENT_MODEL_H_

#include "host/cv_api.h"
#include "host/element.h"

class Value;

// A publication: the document as a whole; readers construct it with type kCVElementPublication.
class CV_API CVDPublication : public Element {
 public:
  explicit CVDPublication(ElementTypeEnum type);
  ~CVDPublication() override;
  virtual Value* GetAuthorName();
  virtual Value* GetBottomMargin();
  virtual Value* GetCreationDateTime();
  virtual Value* GetDefaultTabWidth();
  virtual Value* GetFileKind();
  virtual Value* GetFilePlatform();
  virtual Value* GetFoldType();
  virtual Value* GetIndexStoryID();
  virtual Value* GetIsFacingPage();
  virtual Value* GetIsFirstPageRight();
  virtual Value* GetIsUsingSpreadOrigin();
  virtual Value* GetLastPrintedDateTime();
  virtual Value* GetLastSavedDateTime();
  virtual Value* GetLeftGutter();
  virtual Value* GetLeftMargin();
  virtual Value* GetNumberOfPagesPerSpread();
  virtual Value* GetNumberOfSpreads();
  virtual Value* GetOrigin();
  virtual Value* GetPageHeight();
  virtual Value* GetPageKind();
  virtual Value* GetPageWidth();
  virtual Value* GetPasteboardHeight();
  virtual Value* GetPasteboardWidth();
  virtual Value* GetRightMargin();
  virtual Value* GetRightToLeftPageBinding();
  virtual Value* GetStartPageNum();
  virtual Value* GetTargetOutputResolution();
  virtual Value* GetTOCStoryID();
  virtual Value* GetTopGutter();
  virtual Value* GetTopMargin();
  virtual Value* GetVerticalAlignment();
  virtual Value* GetUseTypographersQuotes();
  virtual Value* GetSecondFlag();
  virtual Value* GetMMOpticalSize();
  virtual Value* GetDiscardImageEditData();
  virtual Value* GetDefaultImageDpi();
};

// A story that holds child stories; readers construct it with type kCVElementParentStory.
class CV_API CVDParentStory : public Element {
 public:
  explicit CVDParentStory(ElementTypeEnum type);
  ~CVDParentStory() override;
  virtual Value* GetLocation();
  virtual Value* GetIsTextOnPath();
  virtual Value* GetIsTextInPath();
  virtual Value* GetStoryInfo();
  virtual Value* GetTOCStyle();
  virtual Value* GetIndexStyle();
};

// A piece of story text, read through its text stream; readers construct it with type
// kCVElementChildStory.
class CV_API CVDChildStory : public Element {
 public:
  explicit CVDChildStory(ElementTypeEnum type);
  ~CVDChildStory() override;
  virtual Value* GetInlineObjectList();
  virtual Value* GetTextDirection();
  virtual Value* GetTextStream();
};

// A stretch of a child story's text, from its start to its end position, both included; readers
// construct it with type kCVElementCharacterRun.
class CV_API CVDCharacterRun : public Element {
 public:
  explicit CVDCharacterRun(ElementTypeEnum type);
  ~CVDCharacterRun() override;
  virtual Value* GetCharacterStyleID();
  virtual Value* GetEndPosition();
  virtual Value* GetParagraphStyleID();
  virtual Value* GetStartPosition();
};

// The character attributes of one run; readers construct it with type
// kCVElementCharacterAttributes.
class CV_API CVDCharacterAttributes : public Element {
 public:
  explicit CVDCharacterAttributes(ElementTypeEnum type);
  ~CVDCharacterAttributes() override;
  virtual Value* GetAutoKerning();
  virtual Value* GetBaselineShift();
  virtual Value* GetBold();
  virtual Value* GetBreakLineEnd();
  virtual Value* GetCharacterAlignment();
  virtual Value* GetCharacterCase();
  virtual Value* GetCharacterPosition();
  virtual Value* GetColorRef();
  virtual Value* GetDictionaryLanguage();
  virtual Value* GetDirection();
  virtual Value* GetDropCapDistanceFromText();
  virtual Value* GetDropCapDropOrHangingIndent();
  virtual Value* GetDropCapNumberOfCharacters();
  virtual Value* GetDropCapNumberOfLines();
  virtual Value* GetEmboss();
  virtual Value* GetEncoding();
  virtual Value* GetEngrave();
  virtual Value* GetFillId();
  virtual Value* GetFont();
  virtual Value* GetFontSize();
  virtual Value* GetHorizontalScale();
  virtual Value* GetIsComment();
  virtual Value* GetIsDeleted();
  virtual Value* GetIsHidden();
  virtual Value* GetIsInserted();
  virtual Value* GetIsKumiHan();
  virtual Value* GetIsMojiZume();
  virtual Value* GetIsUnicode();
  virtual Value* GetItalics();
  virtual Value* GetKenten();
  virtual Value* GetKerning();
  virtual Value* GetKumiWaJiKan();
  virtual Value* GetKumiWaOuKan();
  virtual Value* GetLeading();
  virtual Value* GetLigatures();
  virtual Value* GetMojiKumi();
  virtual Value* GetOldStyleFigures();
  virtual Value* GetOutline();
  virtual Value* GetOverLine();
  virtual Value* GetProportionalCJK();
  virtual Value* GetRangeKerning();
  virtual Value* GetReverse();
  virtual Value* GetShade();
  virtual Value* GetShadow();
  virtual Value* GetSmallCapsHorizontalScaling();
  virtual Value* GetSmallCapsVerticalScaling();
  virtual Value* GetStrikeThru();
  virtual Value* GetStrokeId();
  virtual Value* GetSubscriptHorizontalScaling();
  virtual Value* GetSubscriptPosition();
  virtual Value* GetSubscriptVerticalScaling();
  virtual Value* GetSuperiorHorizontalScaling();
  virtual Value* GetSuperiorVerticalScaling();
  virtual Value* GetSuperscriptHorizontalScaling();
  virtual Value* GetSuperscriptPosition();
  virtual Value* GetSuperscriptVerticalScaling();
  virtual Value* GetTCYLeftRight();
  virtual Value* GetTCYOn();
  virtual Value* GetTCYUpDown();
  virtual Value* GetTextAngle();
  virtual Value* GetTint();
  virtual Value* GetTrack();
  virtual Value* GetTsume();
  virtual Value* GetUnderline();
  virtual Value* GetUnderlineType();
  virtual Value* GetUseAutoLeading();
  virtual Value* GetVerticalScale();
  virtual Value* GetWariChu();
  virtual Value* GetWariChuScale();
  virtual Value* GetWritingScript();
  virtual Value* GetUnderlineColorRef();
  virtual Value* GetTrackChangeDate();
  virtual Value* GetTrackChangeAuthor();
  virtual Value* GetCodePage();
  virtual Value* GetFontStyle();
  virtual Value* GetKashida();
  virtual Value* GetDiacVPos();
  virtual Value* GetHindiDigits();
  virtual Value* GetDirOverride();
  virtual Value* GetTextHighlightColorRef();
  virtual Value* GetBackgroundShadingColorRef();
};

// For the stand-in's sources (see host/value.h): whether the bases declare destructors.
#define CV_ELEMENT_BASE_DESTRUCTORS 1

#endif  // CORVANE_HOST_DOCUMENT_MODEL_H_
