// The framework's document-model classes: every getter reports nothing.
#include "host/document_model.h"

// Supplies the document-model element classes with constructors that hand the element type to
// Element and getters that return null whatever the object holds. An object built from these
// classes alone therefore carries just its type and its place in the element tree: Element stores
// the type and starts with no children and no sibling, and AddChild links elements together later.
// The getters read no member, allocate nothing and need no order of calls. A caller must test each
// result before using it, and has nothing to release when it is null.
CVDPublication::CVDPublication(ElementTypeEnum type) : Element(type) {}
#if CV_ELEMENT_BASE_DESTRUCTORS
// Defined only where CV_ELEMENT_BASE_DESTRUCTORS is set, because C++ rejects an out-of-class
// definition of a destructor that the class does not declare; the macro and the class declaration
// must agree. The class adds no cleanup of its own: Element's destructor runs next and deletes the
// children, so those must have been created with new.
CVDPublication::~CVDPublication() = default;
#endif
// Null is the absence of a Value, not a Value with empty content, so nothing can be asked of the
// result, not even its kind.
Value* CVDPublication::GetAuthorName() {
  return nullptr;
}
Value* CVDPublication::GetBottomMargin() {
  return nullptr;
}
Value* CVDPublication::GetCreationDateTime() {
  return nullptr;
}
Value* CVDPublication::GetDefaultTabWidth() {
  return nullptr;
}
Value* CVDPublication::GetFileKind() {
  return nullptr;
}
Value* CVDPublication::GetFilePlatform() {
  return nullptr;
}
Value* CVDPublication::GetFoldType() {
  return nullptr;
}
Value* CVDPublication::GetIndexStoryID() {
  return nullptr;
}
// For a yes-or-no property null is a third outcome beside true and false; code that treats it as
// false makes that choice itself.
Value* CVDPublication::GetIsFacingPage() {
  return nullptr;
}
Value* CVDPublication::GetIsFirstPageRight() {
  return nullptr;
}
Value* CVDPublication::GetIsUsingSpreadOrigin() {
  return nullptr;
}
Value* CVDPublication::GetLastPrintedDateTime() {
  return nullptr;
}
Value* CVDPublication::GetLastSavedDateTime() {
  return nullptr;
}
Value* CVDPublication::GetLeftGutter() {
  return nullptr;
}
Value* CVDPublication::GetLeftMargin() {
  return nullptr;
}
// Null here does not mean 0 or 1: a caller that calculates with the number has to pick its own
// default first.
Value* CVDPublication::GetNumberOfPagesPerSpread() {
  return nullptr;
}
Value* CVDPublication::GetNumberOfSpreads() {
  return nullptr;
}
Value* CVDPublication::GetOrigin() {
  return nullptr;
}
Value* CVDPublication::GetPageHeight() {
  return nullptr;
}
Value* CVDPublication::GetPageKind() {
  return nullptr;
}
Value* CVDPublication::GetPageWidth() {
  return nullptr;
}
Value* CVDPublication::GetPasteboardHeight() {
  return nullptr;
}
Value* CVDPublication::GetPasteboardWidth() {
  return nullptr;
}
Value* CVDPublication::GetRightMargin() {
  return nullptr;
}
Value* CVDPublication::GetRightToLeftPageBinding() {
  return nullptr;
}
Value* CVDPublication::GetStartPageNum() {
  return nullptr;
}
Value* CVDPublication::GetTargetOutputResolution() {
  return nullptr;
}
Value* CVDPublication::GetTOCStoryID() {
  return nullptr;
}
Value* CVDPublication::GetTopGutter() {
  return nullptr;
}
Value* CVDPublication::GetTopMargin() {
  return nullptr;
}
Value* CVDPublication::GetVerticalAlignment() {
  return nullptr;
}
Value* CVDPublication::GetUseTypographersQuotes() {
  return nullptr;
}
Value* CVDPublication::GetSecondFlag() {
  return nullptr;
}
Value* CVDPublication::GetMMOpticalSize() {
  return nullptr;
}
Value* CVDPublication::GetDiscardImageEditData() {
  return nullptr;
}
Value* CVDPublication::GetDefaultImageDpi() {
  return nullptr;
}

// The type is passed on as given, with no check that it suits this class, so the caller is
// responsible for a matching one.
CVDParentStory::CVDParentStory(ElementTypeEnum type) : Element(type) {}
#if CV_ELEMENT_BASE_DESTRUCTORS
// Deleting an element takes its whole subtree along, since Element's destructor deletes each
// child, which in turn deletes its own. Pointers to descendants kept elsewhere dangle afterwards.
CVDParentStory::~CVDParentStory() = default;
#endif
// Independent of the child list: after two AddChild calls GetNumberOfChildren gives 2 and
// GetNthChild(0) the first child added, yet the getters of this class still return null.
Value* CVDParentStory::GetLocation() {
  return nullptr;
}
Value* CVDParentStory::GetIsTextOnPath() {
  return nullptr;
}
Value* CVDParentStory::GetIsTextInPath() {
  return nullptr;
}
Value* CVDParentStory::GetStoryInfo() {
  return nullptr;
}
Value* CVDParentStory::GetTOCStyle() {
  return nullptr;
}
Value* CVDParentStory::GetIndexStyle() {
  return nullptr;
}

// The new element belongs to no parent until it is passed to AddChild. It has a single
// nextSibling_ link, so it can be in one parent's list at a time.
CVDChildStory::CVDChildStory(ElementTypeEnum type) : Element(type) {}
#if CV_ELEMENT_BASE_DESTRUCTORS
// Leaves the parent's list untouched: neither this destructor nor Element's unlinks the element,
// so one that is still in a list should be deleted through its parent.
CVDChildStory::~CVDChildStory() = default;
#endif
// Null rather than an empty list, so a caller tests the pointer before it asks for a count or
// starts a loop.
Value* CVDChildStory::GetInlineObjectList() {
  return nullptr;
}
Value* CVDChildStory::GetTextDirection() {
  return nullptr;
}
// No Value means no stream to read from, which a caller has to tell apart from a stream that is
// present but holds 0 bytes.
Value* CVDChildStory::GetTextStream() {
  return nullptr;
}

// Stores nothing about the run beyond the element type; there is no member here from which the
// getters could take positions or style IDs.
CVDCharacterRun::CVDCharacterRun(ElementTypeEnum type) : Element(type) {}
#if CV_ELEMENT_BASE_DESTRUCTORS
CVDCharacterRun::~CVDCharacterRun() = default;
#endif
Value* CVDCharacterRun::GetCharacterStyleID() {
  return nullptr;
}
// Null is not position 0. A run's length can be worked out only when this and GetStartPosition
// both give a Value, so both need the test before the subtraction.
Value* CVDCharacterRun::GetEndPosition() {
  return nullptr;
}
Value* CVDCharacterRun::GetParagraphStyleID() {
  return nullptr;
}
Value* CVDCharacterRun::GetStartPosition() {
  return nullptr;
}

// Attributes are not filled with defaults at construction; an attribute that is not reported stays
// distinguishable from one reported with a default value.
CVDCharacterAttributes::CVDCharacterAttributes(ElementTypeEnum type) : Element(type) {}
#if CV_ELEMENT_BASE_DESTRUCTORS
CVDCharacterAttributes::~CVDCharacterAttributes() = default;
#endif
Value* CVDCharacterAttributes::GetAutoKerning() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetBaselineShift() {
  return nullptr;
}
// Null says that nothing is stated about the attribute, which differs from a Value that switches
// it off.
Value* CVDCharacterAttributes::GetBold() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetBreakLineEnd() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetCharacterAlignment() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetCharacterCase() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetCharacterPosition() {
  return nullptr;
}
// No color is substituted: null must not be read as color value 0, which would be a color in its
// own right.
Value* CVDCharacterAttributes::GetColorRef() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDictionaryLanguage() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDirection() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDropCapDistanceFromText() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDropCapDropOrHangingIndent() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDropCapNumberOfCharacters() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDropCapNumberOfLines() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetEmboss() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetEncoding() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetEngrave() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetFillId() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetFont() {
  return nullptr;
}
// A size has no fallback here, so a caller that scales or divides by it must supply one when the
// result is null.
Value* CVDCharacterAttributes::GetFontSize() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetHorizontalScale() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetIsComment() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetIsDeleted() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetIsHidden() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetIsInserted() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetIsKumiHan() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetIsMojiZume() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetIsUnicode() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetItalics() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetKenten() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetKerning() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetKumiWaJiKan() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetKumiWaOuKan() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetLeading() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetLigatures() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetMojiKumi() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetOldStyleFigures() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetOutline() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetOverLine() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetProportionalCJK() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetRangeKerning() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetReverse() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetShade() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetShadow() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSmallCapsHorizontalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSmallCapsVerticalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetStrikeThru() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetStrokeId() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSubscriptHorizontalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSubscriptPosition() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSubscriptVerticalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSuperiorHorizontalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSuperiorVerticalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSuperscriptHorizontalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSuperscriptPosition() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetSuperscriptVerticalScaling() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTCYLeftRight() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTCYOn() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTCYUpDown() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTextAngle() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTint() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTrack() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTsume() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetUnderline() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetUnderlineType() {
  return nullptr;
}
// Answers on its own, without consulting GetLeading; a caller that combines the two has to handle
// null from each.
Value* CVDCharacterAttributes::GetUseAutoLeading() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetVerticalScale() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetWariChu() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetWariChuScale() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetWritingScript() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetUnderlineColorRef() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTrackChangeDate() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTrackChangeAuthor() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetCodePage() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetFontStyle() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetKashida() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDiacVPos() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetHindiDigits() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetDirOverride() {
  return nullptr;
}
Value* CVDCharacterAttributes::GetTextHighlightColorRef() {
  return nullptr;
}
// Null stands for no statement about shading, the same outcome as for GetTextHighlightColorRef,
// and neither getter falls back on the other.
Value* CVDCharacterAttributes::GetBackgroundShadingColorRef() {
  return nullptr;
}
