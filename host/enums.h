// Enumerations of the framework's document model and preferences. The numbers are what cross
// the interface; the framework names only the values it refers to itself, and any other number
// of the type is valid.
#ifndef CORVANE_HOST_ENUMS_H_
#define CORVANE_HOST_ENUMS_H_

enum WritingScriptEnum : int {
  kCVWritingScriptRoman = 0,
  kCVWritingScriptJapanese = 1,
  kCVWritingScriptDefault = 32,
};

enum CodePageEnum : int {
  kCVCodePageAnsi = 27,
  kCVCodePageAscii = 28,
  kCVCodePageUnicode = 54,
};

enum TextEncodingEnum : int {
  kCVTextEncodingUtf8 = 0,
  kCVTextEncodingUtf16 = 1,
  kCVTextEncodingCodePage = 2,
};

enum DictionaryLanguageEnum : int {};

enum VerticalAlignmentEnum : int {
  kCVVerticalAlignmentTop = 0,
};

enum LocaleIDEnum : int {
  kCVLocaleDefault = 0,
  kCVLocaleEnglishUS = 1033,
};

enum ElementTypeEnum : int {
  kCVElementCharacterAttributes = 30,
  kCVElementCharacterRun = 31,
  kCVElementRunList = 32,
  kCVElementChildStory = 35,
  kCVElementParentStory = 156,
  kCVElementPublication = 162,
};

// The kind of content a Value or a preference holds.
enum ValueTypeEnum : int {
  kCVValueNone = 0,
  kCVValueBool16,
  kCVValueInteger32,
  kCVValueUnInteger32,
  kCVValueString,
  kCVValueStream,
  kCVValueWritingScript,
  kCVValueCodePage,
  kCVValueTextEncoding,
  kCVValueDictionaryLanguage,
  kCVValueVerticalAlignment,
  kCVValueGroup,
};

#endif  // CORVANE_HOST_ENUMS_H_
