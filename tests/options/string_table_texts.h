// The 18 texts the module's string table must hold (language 1033), written out by hand as the
// tests' expectation. Used by the options tests and by the Windows export and resource test.
#ifndef CORVANE_TESTS_OPTIONS_STRING_TABLE_TEXTS_H_
#define CORVANE_TESTS_OPTIONS_STRING_TABLE_TEXTS_H_

namespace cvtest {

struct ExpectedString {
  unsigned id;
  const char* text;
};

inline constexpr ExpectedString kExpectedStrings[] = {
    {1000, "Character Set:"},
    {1050, "ANSI"},
    {1100, "Unicode"},
    {1150, "ShiftJis"},
    {2000, "Platform:"},
    {2050, "PC"},
    {2100, "Macintosh"},
    {2150, "MACTEL"},
    {3000, "Set Dictionary to:"},
    {3050, "English: USA"},
    {3100, "English: UK"},
    {5000, "Extra Carriage Returns"},
    {5100, "Remove at End of Every Line"},
    {5200, "Remove Between Paragraphs"},
    {5300, "Use Typographer's Quotes"},
    {6000, "Extra Spaces"},
    {6100, "Replace"},
    {6200, "or More Spaces with a Tab"},
};

}  // namespace cvtest

#endif  // CORVANE_TESTS_OPTIONS_STRING_TABLE_TEXTS_H_
