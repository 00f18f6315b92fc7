// A third declaration set of the framework, shaped as a vendor's SDK would be: one header, its
// own export macro, enumerator and field names, and the other answer at the points of the
// framework's interface that neither host/ nor tests/framework_variant/ vary: a memory service
// without virtual functions, int results (CanRead, BeginChunk and EndChunk, SetCString, the
// string equality, Add, Write, CVStrlcpy, GetContent), a non-const string equality, a preference
// list without a destructor of its own, Format with array operators of its own and a 16-byte
// extension, document-model bases without declared destructors, namespaces for the stream and
// error utilities, and larger classes throughout. A reader module sees it only through
// corvane_sdk.h beside it. The private members are those the stand-in's sources use.
#ifndef CVSDK_H_INCLUDED
#define CVSDK_H_INCLUDED

#include <cstddef>

#if defined(_WIN32)
#if defined(CVSDK_BUILDING)
// CVSDK_BUILDING belongs to the build of the library itself, which defines the functions; a module
// that uses them leaves it undefined and imports them.
#define CVSDK_API __declspec(dllexport)
#else
#define CVSDK_API __declspec(dllimport)
#endif
#else
// Keeps the marked names visible outside the shared library even when it is compiled with hidden
// visibility as the default.
#define CVSDK_API __attribute__((visibility("default")))
#endif

// ---- Enumerations: the SDK's own names; only the numbers cross the interface.

enum WritingScriptEnum {
  WS_Roman = 0,
  WS_Japanese = 1,
  WS_Unspecified = 32,
  // Besides closing the list, the 255 widens what the type can hold: an enum without a fixed
  // underlying type takes the values that fit the bits of its largest enumerator, here 0 to 255.
  // An unlisted number such as 100 can therefore be cast to it and back.
  WS_Last = 255,
};

enum CodePageEnum {
  CP_Windows1252 = 27,
  CP_Ascii = 28,
  CP_Unicode = 54,
  CP_Last = 255,
};

enum TextEncodingEnum {
  TE_Utf8 = 0,
  TE_Utf16 = 1,
  // With 2 as the largest number the type is sure to hold 0 to 3 and no more, so a larger number
  // should be checked before it is cast.
  TE_Native = 2,
};

enum DictionaryLanguageEnum {
  DL_First = 0,
  DL_Last = 255,
};

enum VerticalAlignmentEnum {
  VA_Top = 0,
  VA_Middle = 1,
  VA_Bottom = 2,
  VA_Justified = 3,
};

enum LocaleIDEnum {
  LOC_Neutral = 0,
  LOC_EnUs = 1033,
  // Makes the range 0 to 65535, so that a 16-bit locale number without an enumerator here still
  // fits.
  LOC_Last = 0xffff,
};

enum ElementTypeEnum {
  ET_CharacterAttributes = 30,
  ET_CharacterRun = 31,
  ET_RunList = 32,
  ET_ChildStory = 35,
  ET_ParentStory = 156,
  ET_Publication = 162,
  ET_Last = 255,
};

enum ValueTypeEnum {
  VT_Empty = 0,
  VT_Bool = 10,
  VT_Int32 = 11,
  VT_UInt32 = 12,
  VT_Text = 20,
  VT_Stream = 21,
  VT_WritingScript = 30,
  VT_CodePage = 31,
  VT_TextEncoding = 32,
  VT_DictionaryLanguage = 33,
  VT_VerticalAlignment = 34,
  // The largest number is 40, which needs six bits, so the type holds 0 to 63.
  VT_Group = 40,
};

// From the start is 1; the others are the SDK's.
enum CVSeekFromWhere {
  SEEK_FROM_BEGIN = 1,
  // The bare number 2 means the current position here but the end in
  // tests/framework_variant/host/stream.h, so code meant for both sets can share only the 1 for
  // the start.
  SEEK_FROM_HERE = 2,
  SEEK_FROM_END = 3,
};

// Declared ahead because the classes below name one another before their definitions: ValueUtil
// takes a CVStream pointer, and CVGroupPreference a CVPreferenceList.
class CCVString;
class CVStream;
class CVXferBytes;
class CVPreferenceList;
class Element;
class Value;
struct Format;

// ---- Memory: a plain class, nothing virtual.

class CVSDK_API CVMemoryService {
 public:
  // Called by its exported name and not through a vtable slot, so the order of these two
  // declarations does not matter to a caller.
  void* Allocate(unsigned size);
  void DeAllocate(void* block);

 protected:
  unsigned long sdkReserved_[2] = {};
};

class CVSDK_API CVMemoryHandler {
 public:
  static CVMemoryService* GetMemoryService();
};

// ---- Errors: functions of a namespace.

namespace CVErrorUtils {
// A namespace cannot carry the export macro, so it stands on each function. A call is written
// CVErrorUtils::CVGetGlobalErrorCode() just as it would be for a static member of a class.
CVSDK_API int CVGetGlobalErrorCode();
CVSDK_API void CVSetGlobalErrorCode(int code, unsigned detail);
CVSDK_API unsigned CVGetGlobalErrorDetail();
}  // namespace CVErrorUtils

// ---- Strings.

class CVSDK_API ICVString {
 public:
  virtual ~ICVString();
  virtual const char* GetCString() const = 0;
  virtual WritingScriptEnum GetWritingScript() const = 0;
  virtual ICVString* Clone() const = 0;
};

// As it derives from ICVString, a CCVString can be passed to ICVStringPtr::CopyString. It has no
// default constructor: the writing script must be given even for a string without text.
class CVSDK_API CCVString : public ICVString {
 public:
  explicit CCVString(WritingScriptEnum script);
  CCVString(const char* text, WritingScriptEnum script);
  CCVString(const CCVString& other);
  CCVString& operator=(const CCVString& other);
  ~CCVString() override;

  const char* GetCString() const override;
  WritingScriptEnum GetWritingScript() const override;
  ICVString* Clone() const override;

  // 0 when the text was taken.
  int SetCString(const char* text);
  // Nonzero when the texts are equal.
  int operator==(const char* text);

 protected:
  unsigned long sdkReserved_[4] = {};

 private:
  char* text_;
  WritingScriptEnum script_;
};

// The inline members are each module's to emit and export; the others are the SDK's.
class ICVStringPtr {
 public:
  ICVStringPtr() : string_(nullptr) {}
  explicit ICVStringPtr(ICVString* string) : string_(string) {}
  // The member is nulled before the body assigns, since the assignment operator expects a
  // constructed object and would otherwise meet an indeterminate pointer.
  ICVStringPtr(const ICVStringPtr& other) : string_(nullptr) { *this = other; }
  ~ICVStringPtr() {
    // The string is deleted through its virtual destructor, so a holder may be given only a string
    // that it may own, not one on the stack.
    if (string_ != nullptr) delete string_;
  }
  CVSDK_API ICVStringPtr& operator=(const ICVStringPtr& other);
  CVSDK_API ICVStringPtr& operator=(const ICVString* string);
  CVSDK_API bool operator==(const ICVStringPtr& other) const;
  ICVString* GetPtr() const { return string_; }
  // Hands out the raw pointer without giving up ownership: it dangles once the holder is
  // destroyed.
  operator ICVString*() const { return string_; }
  ICVString* operator->() const { return string_; }
  ICVString& operator*() const { return *string_; }
  // Goes through the assignment from a const pointer, not through the constructor that takes
  // ownership of its argument.
  void CopyString(const ICVString& string) { *this = &string; }
  bool operator==(const ICVString* string) const {
    // A temporary holder borrows the string so that the exported comparison can be used; the
    // const_cast is there only to fit the member's type. Without the reset to null below, the
    // temporary's destructor would delete the caller's string.
    ICVStringPtr other;
    other.string_ = const_cast<ICVString*>(string);
    bool equal = *this == other;
    other.string_ = nullptr;
    return equal;
  }

 private:
  ICVString* string_;
};

// Both the size and the result are signed, so a sizeof passed in is converted, and a result
// compared with a sizeof needs a cast to keep the signs alike.
CVSDK_API int CVStrlcpy(char* destination, const char* source, int size);

// ---- Values.

class CVSDK_API Value {
 public:
  virtual ~Value();
  // The order of the virtual functions decides their vtable slots. A module compiled against a set
  // with GetType behind the GetContent overloads would call the wrong function without any error
  // from the linker.
  virtual ValueTypeEnum GetType() const = 0;
  // Nonzero when the content was copied.
  virtual int GetContent(short& content) const = 0;
  // The arguments are non-const references, so the variable's exact type chooses the overload. An
  // enum variable binds to none of them; the number has to be read into an integer variable and
  // cast.
  virtual int GetContent(int& content) const = 0;
  virtual int GetContent(unsigned& content) const = 0;
  virtual int GetContent(CCVString& content) const = 0;
  virtual int GetContent(CVStream*& content) const = 0;
};

class CVSDK_API ValueUtil {
 public:
  // The const references let a caller pass a literal or a temporary, as in CreateValueInteger32(5,
  // value). The result comes back through the second argument, which must be a variable of type
  // Value*.
  static void CreateValueBool16(const short& content, Value*& value);
  static void CreateValueInteger32(const int& content, Value*& value);
  static void CreateValueUnInteger32(const unsigned& content, Value*& value);
  static void CreateValueString(const CCVString& content, Value*& value);
  // The one factory with a non-const content argument: it needs a CVStream* variable, and neither
  // a temporary nor a pointer to a derived stream class binds to it.
  static void CreateValueStream(CVStream*& stream, Value*& value);
  static void CreateValueWritingScriptEnum(const WritingScriptEnum& content, Value*& value);
  static void CreateValueCodePageEnum(const CodePageEnum& content, Value*& value);
  static void CreateValueTextEncodingEnum(const TextEncodingEnum& content, Value*& value);
  static void CreateValueDictionaryLanguageEnum(const DictionaryLanguageEnum& content,
                                                Value*& value);
  static void CreateValueVerticalAlignmentEnum(const VerticalAlignmentEnum& content, Value*& value);
};

// ---- Streams.

class CVSDK_API CVStream {
 public:
  virtual ~CVStream();
  virtual int Read(void* buffer, unsigned count) = 0;
  // Follows Read directly, as this set's CVStream has no Write. In
  // tests/framework_variant/host/stream.h a Write stands between the two, which puts Seek one slot
  // later.
  virtual int Seek(long offset, CVSeekFromWhere origin) = 0;
  virtual long Tell() = 0;
};

class CVSDK_API CVXferBytes {
 public:
  virtual ~CVXferBytes();
  // The result is unsigned, so it cannot carry a negative number for an error; a test for less
  // than 0 would never hold.
  virtual unsigned Read(void* buffer, unsigned count) = 0;
  // The count stored; fewer than asked when the store ran out of memory.
  virtual int Write(const void* data, unsigned count) = 0;
  virtual int Seek(long offset, CVSeekFromWhere origin) = 0;
  virtual long Tell() = 0;
  virtual int Flush() = 0;
  virtual int GetStreamState() = 0;
  virtual int SetEndOfStream() = 0;
};

class CVSDK_API CVMemXferBytes : public CVXferBytes {
 public:
  CVMemXferBytes();
  ~CVMemXferBytes() override;
  // Copying is ruled out because data_ is a raw pointer: a memberwise copy would leave two objects
  // with the same storage.
  CVMemXferBytes(const CVMemXferBytes&) = delete;
  CVMemXferBytes& operator=(const CVMemXferBytes&) = delete;

  unsigned Read(void* buffer, unsigned count) override;
  int Write(const void* data, unsigned count) override;
  int Seek(long offset, CVSeekFromWhere origin) override;
  long Tell() override;
  int Flush() override;
  int GetStreamState() override;
  int SetEndOfStream() override;

  unsigned long GetSize() const { return size_; }
  // Points into the object's own storage, GetSize() bytes long, and not at a copy. Fetch it again
  // after a write, which may have to move the bytes to a larger block.
  const unsigned char* GetData() const { return data_; }

 private:
  // Comes before data_ and the counts, so the inline getters above read them at offsets particular
  // to this set; a module must be compiled with the header that matches its framework.
  unsigned long sdkReserved_[6] = {};
  unsigned char* data_;
  unsigned long size_;
  unsigned long capacity_;
  unsigned long position_;
  int state_;
};

namespace CVStreamUtilRef {
CVSDK_API CVStream* CreateMemoryStreamRead(CVXferBytes* bytes);
}  // namespace CVStreamUtilRef

// ---- Elements.

class CVSDK_API Element {
 public:
  explicit Element(ElementTypeEnum type);
  virtual ~Element();
  // A copy would share its child and sibling links with the original, so one element would stand
  // in two places of the tree.
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  void AddChild(Element* child);

  ElementTypeEnum GetElementType() const { return type_; }
  int GetNumberOfChildren() const;
  Element* GetNthChild(int n) const;
  // Together with GetNextSibling this visits the children of an element without an index: the
  // first from the parent, each further one from the child before it.
  Element* GetFirstChild() const { return firstChild_; }
  Element* GetNextSibling() const { return nextSibling_; }

 private:
  // Eight longs are 32 bytes where long has four bytes and 64 where it has eight; type_ and the
  // links lie behind them.
  unsigned long sdkReserved_[8] = {};
  ElementTypeEnum type_;
  Element* firstChild_;
  Element* lastChild_;
  Element* nextSibling_;
};

class CVSDK_API ElementUtil {
 public:
  // Each returns the count of open chunks after the call.
  static int BeginChunk();
  // Closes what BeginChunk opened: starting with no open chunk, BeginChunk returns 1 and the
  // EndChunk that matches it returns 0.
  static int EndChunk();
  static unsigned long GetChunkStatus();
};

// The document-model bases declare no destructors of their own.
class CVSDK_API CVDPublication : public Element {
 public:
  explicit CVDPublication(ElementTypeEnum type);
  // The getters are virtual but not pure, so a subclass overrides just the ones it has something
  // to say about. Inserting or moving one shifts the slots of those behind it, and modules built
  // earlier would then call the wrong getter.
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
  // From here on the alphabetical order of the getters above is given up. Sorting these in would
  // renumber the slots.
  virtual Value* GetUseTypographersQuotes();
  virtual Value* GetSecondFlag();
  virtual Value* GetMMOpticalSize();
  virtual Value* GetDiscardImageEditData();
  virtual Value* GetDefaultImageDpi();

 protected:
  // Part of the base's size, so the fields of a subclass start behind it. The destructor that the
  // compiler supplies for this class is still virtual, because Element's is.
  unsigned long sdkReserved_[4] = {};
};

class CVSDK_API CVDParentStory : public Element {
 public:
  // Element has no default constructor, so the type has to be handed down through this one; the
  // same holds for the other document-model bases.
  explicit CVDParentStory(ElementTypeEnum type);
  virtual Value* GetLocation();
  virtual Value* GetIsTextOnPath();
  virtual Value* GetIsTextInPath();
  virtual Value* GetStoryInfo();
  virtual Value* GetTOCStyle();
  virtual Value* GetIndexStyle();

 protected:
  unsigned long sdkReserved_[4] = {};
};

class CVSDK_API CVDChildStory : public Element {
 public:
  explicit CVDChildStory(ElementTypeEnum type);
  virtual Value* GetInlineObjectList();
  virtual Value* GetTextDirection();
  virtual Value* GetTextStream();

 protected:
  unsigned long sdkReserved_[4] = {};
};

class CVSDK_API CVDCharacterRun : public Element {
 public:
  explicit CVDCharacterRun(ElementTypeEnum type);
  virtual Value* GetCharacterStyleID();
  // The end is declared before the start; the order is alphabetical, not that of the text.
  virtual Value* GetEndPosition();
  virtual Value* GetParagraphStyleID();
  virtual Value* GetStartPosition();

 protected:
  unsigned long sdkReserved_[4] = {};
};

class CVSDK_API CVDCharacterAttributes : public Element {
 public:
  explicit CVDCharacterAttributes(ElementTypeEnum type);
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
  // The alphabetical run ends with GetWritingScript. A getter added at the end of the list leaves
  // the slots of all those above it unchanged, while one sorted in among them would not.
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

 protected:
  unsigned long sdkReserved_[4] = {};
};

// ---- Preferences.

class CVSDK_API CVPreference {
 public:
  explicit CVPreference(unsigned id);
  // The only constructor that takes a name. hasName_ is a field of its own because a CCVString by
  // itself cannot tell a missing name from an empty one.
  CVPreference(const CCVString& name, unsigned id);
  virtual ~CVPreference();
  CVPreference(const CVPreference&) = delete;
  CVPreference& operator=(const CVPreference&) = delete;

  virtual void GetMenuName(CCVString& name, LocaleIDEnum locale);
  // This and the three functions below are pure, so a concrete preference must define all four;
  // GetMenuName has a definition in the base.
  virtual void GetType(ValueTypeEnum& type) const = 0;
  virtual void GetDefaultValue(Value*& value) = 0;
  virtual void GetCurrentValue(Value*& value) = 0;
  // Takes the pointer by non-const reference although it is the input, so the caller needs a
  // variable of exactly type Value*.
  virtual void SetCurrentValue(Value*& value) = 0;

  unsigned GetId() const { return id_; }
  bool HasName() const { return hasName_; }

 protected:
  void CheckReadFault() const;

 private:
  unsigned long sdkReserved_[6] = {};
  unsigned id_;
  bool hasName_;
  // CCVString has no default constructor, so both constructors of CVPreference must initialize
  // this field explicitly, the one without a name included.
  CCVString name_;
};

class CVSDK_API CVBooleanPreference : public CVPreference {
 public:
  CVBooleanPreference(short value, unsigned id);
  ~CVBooleanPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  void GetDefaultValue(Value*& value) override;
  void GetCurrentValue(Value*& value) override;
  void SetCurrentValue(Value*& value) override;

 private:
  // Kept apart from current_ so that the default can still be reported after the current value has
  // changed. The type is short, matching CreateValueBool16 and the short overload of GetContent.
  short default_;
  short current_;
};

class CVSDK_API CVIntegerPreference : public CVPreference {
 public:
  CVIntegerPreference(int value, unsigned id);
  ~CVIntegerPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  void GetDefaultValue(Value*& value) override;
  void GetCurrentValue(Value*& value) override;
  void SetCurrentValue(Value*& value) override;

 private:
  int default_;
  int current_;
};

class CVSDK_API CVGroupPreference : public CVPreference {
 public:
  explicit CVGroupPreference(unsigned id);
  ~CVGroupPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  void GetDefaultValue(Value*& value) override;
  void GetCurrentValue(Value*& value) override;
  void SetCurrentValue(Value*& value) override;

  // The group releases the list: destroyed, its block to the memory service.
  void SetConstituentPreferenceList(CVPreferenceList* list);
  // Hands out the pointer to the list that the group goes on owning; the caller must not release
  // it.
  void GetConstituentPreferenceList(CVPreferenceList** list);

 private:
  // Must point to a block of the memory service. CVPreferenceList has no operator new of its own,
  // so a list made by a plain new expression would come from the global allocator and not match
  // the group's release.
  CVPreferenceList* members_;
};

class CVSDK_API CVEnumPreference : public CVPreference {
 public:
  CVEnumPreference(const CCVString& name, unsigned id, int count, unsigned* valueIds,
                   LocaleIDEnum locale);
  ~CVEnumPreference() override;
  void GetType(ValueTypeEnum& type) const override;
  void GetDefaultValue(Value*& value) override;
  void GetCurrentValue(Value*& value) override;
  void SetCurrentValue(Value*& value) override;
  virtual int GetNumberOfEnumerations();
  // Virtual like the count above, so a subclass can supply its own texts; GetNthValueId is not,
  // and answers from the ids given to the constructor.
  virtual void GetNthEnumerationString(int n, CCVString& text, LocaleIDEnum locale);

  // An overload for text beside the inherited one for a Value. A subclass that declares just one
  // of the two hides the other from calls made through the subclass's type.
  void SetCurrentValue(const CCVString& text);
  unsigned GetNthValueId(int n) const;
  LocaleIDEnum GetLocale() const { return locale_; }
  bool HasCurrentValue() const { return hasCurrent_; }

 private:
  int count_;
  unsigned* valueIds_;
  LocaleIDEnum locale_;
  // Tells a preference without a current choice from one whose current text is empty.
  bool hasCurrent_;
  CCVString current_;
};

// Nothing virtual, and no destructor of the SDK's: the inline one below.
class CVSDK_API CVPreferenceList {
 public:
  CVPreferenceList();
  // Destroying the fields alone would free nothing, as entries_ is a raw pointer. The work is left
  // to ReleaseEntries, which is compiled in the SDK, so the inline part holds no knowledge of how
  // entries are stored or freed.
  ~CVPreferenceList() { ReleaseEntries(); }
  // The destructor releases the entries, so a copy sharing entries_ would release them a second
  // time.
  CVPreferenceList(const CVPreferenceList&) = delete;
  CVPreferenceList& operator=(const CVPreferenceList&) = delete;

  // The count of entries after the call.
  int Add(CVPreference* preference);
  void GetNthPreference(int n, CVPreference** preference);
  int GetCount() const { return count_; }

  void ReleaseEntries();

 private:
  unsigned long sdkReserved_[5] = {};
  CVPreference** entries_;
  int count_;
  int capacity_;
};

// ---- Format: the SDK's own array operators, from the memory service.

struct CVSDK_API Format {
  Format();
  // A destructor that is not trivial makes new[] store the element count ahead of the first
  // element, for delete[] to read. The size passed to the operator below is therefore larger than
  // the elements alone, and its block starts before the first Format.
  ~Format();
  // Throws std::bad_alloc when the memory service is exhausted.
  static void* operator new[](std::size_t size);
  // Found by a delete[] on a Format pointer in whichever module it is written, so the array goes
  // back to where operator new[] got it.
  static void operator delete[](void* block) noexcept;

  unsigned long formatType;
  long formatCreator;
  // Holds 15 characters and a terminating zero. Take the bound from sizeof when filling it, since
  // the length differs between the declaration sets.
  char formatExtension[16];
  unsigned long formatFlags;
};

// ---- The reader base.

class CVSDK_API CVReader {
 public:
  CVReader();
  virtual ~CVReader();
  CVReader(const CVReader&) = delete;
  CVReader& operator=(const CVReader&) = delete;

  // Nonzero when the reader imports the stream.
  virtual int CanRead(CVStream* stream) = 0;
  virtual void GetImportPrefs(CVStream* stream, CVPreferenceList* list) = 0;
  // Not pure, so a reader that overrides it can still call CVReader::Init for the base's part.
  virtual void Init(CVStream* stream, CVPreferenceList* list);
  virtual void Reset();
  virtual Element* GetPublication() = 0;
  virtual Element* GetNextElement() = 0;
  // Both results go through pointers. The array should come from `new Format[n]`, whose operator
  // matches the delete[] that releases it, and the count is an unsigned short, so at most 65535
  // formats can be reported.
  virtual void GetSupportedFormats(Format** formats, unsigned short* count) = 0;
  virtual void GetMEPrefs(CVPreferenceList* list);
  virtual int GetFileVersion(CVStream* stream);
  virtual void SetPositionsInBytes(bool inBytes);
  virtual int GetNoOfWarnings();
  virtual int GetNthWarningCode(int n);
  virtual void AddWarning(int code);

  // Inline and not virtual: it reads the field at the offset this header gives it, so a reader has
  // to be compiled with the framework's own layout for its number to be found.
  int GetInterfaceVersion() const { return sdkReaderLevel; }

 protected:
  unsigned long sdkReserved_[9] = {};
  // Protected so that a reader can set it from its own constructor; the adapter header passes on
  // its name as CV_READER_VERSION_MEMBER.
  int sdkReaderLevel;
  CVStream* baseStream;

 private:
  // The codes lie inside the object, so there are slots 0 to 15 and no room for a 17th. Raising
  // the number enlarges CVReader and moves the fields of its subclasses, which must then be
  // rebuilt.
  static const int kMaxWarnings = 16;
  int warningCount_;
  int warnings_[kMaxWarnings];
};

// The reader comes back as a CVReader pointer, so the caller needs no declaration of the concrete
// class. The function assigned to this type should itself be declared extern "C", since the
// language linkage is part of the type.
extern "C" typedef CVReader* (*CVGetReaderFunction)();

#endif  // CVSDK_H_INCLUDED
