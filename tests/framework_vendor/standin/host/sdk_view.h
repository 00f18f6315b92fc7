// The stand-in framework's and the host side's view of the vendor-shaped declaration set
// (tests/framework_vendor/sdk/): the SDK through its adapter header, exported while the stand-in
// is built, with the names that our stand-in and host side use for the SDK's enumerators, and
// the answers at the open points that the stand-in's sources follow (see host/value.h). Only
// this project's stand-in and hosts see it; a reader module sees corvane_sdk.h alone.
#ifndef CORVANE_TESTS_FRAMEWORK_VENDOR_STANDIN_HOST_SDK_VIEW_H_
#define CORVANE_TESTS_FRAMEWORK_VENDOR_STANDIN_HOST_SDK_VIEW_H_

#include "../../../../host/cv_api.h"

#if defined(corvane_EXPORTS)
#define CVSDK_BUILDING
#endif
#include "corvane_sdk.h"

inline constexpr WritingScriptEnum kCVWritingScriptRoman = WS_Roman;
inline constexpr WritingScriptEnum kCVWritingScriptJapanese = WS_Japanese;
inline constexpr WritingScriptEnum kCVWritingScriptDefault = WS_Unspecified;
inline constexpr CodePageEnum kCVCodePageAnsi = CP_Windows1252;
inline constexpr CodePageEnum kCVCodePageAscii = CP_Ascii;
inline constexpr CodePageEnum kCVCodePageUnicode = CP_Unicode;
inline constexpr TextEncodingEnum kCVTextEncodingUtf8 = TE_Utf8;
inline constexpr TextEncodingEnum kCVTextEncodingUtf16 = TE_Utf16;
inline constexpr TextEncodingEnum kCVTextEncodingCodePage = TE_Native;
inline constexpr VerticalAlignmentEnum kCVVerticalAlignmentTop = VA_Top;
inline constexpr LocaleIDEnum kCVLocaleDefault = LOC_Neutral;
inline constexpr LocaleIDEnum kCVLocaleEnglishUS = LOC_EnUs;
inline constexpr ElementTypeEnum kCVElementCharacterAttributes = ET_CharacterAttributes;
inline constexpr ElementTypeEnum kCVElementCharacterRun = ET_CharacterRun;
inline constexpr ElementTypeEnum kCVElementRunList = ET_RunList;
inline constexpr ElementTypeEnum kCVElementChildStory = ET_ChildStory;
inline constexpr ElementTypeEnum kCVElementParentStory = ET_ParentStory;
inline constexpr ElementTypeEnum kCVElementPublication = ET_Publication;
inline constexpr ValueTypeEnum kCVValueNone = VT_Empty;
inline constexpr ValueTypeEnum kCVValueBool16 = VT_Bool;
inline constexpr ValueTypeEnum kCVValueInteger32 = VT_Int32;
inline constexpr ValueTypeEnum kCVValueUnInteger32 = VT_UInt32;
inline constexpr ValueTypeEnum kCVValueString = VT_Text;
inline constexpr ValueTypeEnum kCVValueStream = VT_Stream;
inline constexpr ValueTypeEnum kCVValueWritingScript = VT_WritingScript;
inline constexpr ValueTypeEnum kCVValueCodePage = VT_CodePage;
inline constexpr ValueTypeEnum kCVValueTextEncoding = VT_TextEncoding;
inline constexpr ValueTypeEnum kCVValueDictionaryLanguage = VT_DictionaryLanguage;
inline constexpr ValueTypeEnum kCVValueVerticalAlignment = VT_VerticalAlignment;
inline constexpr ValueTypeEnum kCVValueGroup = VT_Group;
inline constexpr CVSeekFromWhere kCVSeekFromCurrent = SEEK_FROM_HERE;
inline constexpr CVSeekFromWhere kCVSeekFromStart = SEEK_FROM_BEGIN;
inline constexpr CVSeekFromWhere kCVSeekFromEnd = SEEK_FROM_END;

#define CV_CONTENT_RESULT int
#define CV_FACTORY_CONTENT(T) const T&
#define CV_STRLCPY_SIZE int
#define CV_STRING_IS_INTERFACE 1
#define CV_SET_CSTRING_RESULT int
#define CV_STRING_EQUALS_RESULT int
#define CV_STRING_EQUALS_CONST
#define CV_CHUNK_STATUS unsigned long
#define CV_CHUNK_CALL_RESULT int
#define CV_XFER_READ_RESULT unsigned
#define CV_XFER_WRITE_DATA const void*
#define CV_XFER_WRITE_RESULT int
#define CV_STREAM_HAS_WRITE 0
#define CV_FILE_VERSION_PARAMETERS CVStream* /*stream*/
#define CV_MEMORY_SERVICE_VIRTUAL 0
#define CV_MEMORY_SERVICE_HAS_AVAILABLE 0
#define CV_PREFERENCE_LIST_HAS_DESTRUCTOR 0
#define CV_PREFERENCE_LIST_OPERATORS 0
#define CV_LIST_ADD_RESULT int
#define CV_ELEMENT_BASE_DESTRUCTORS 0
#define CV_FORMAT_ARRAY_OPERATORS 1

#endif  // CORVANE_TESTS_FRAMEWORK_VENDOR_STANDIN_HOST_SDK_VIEW_H_
