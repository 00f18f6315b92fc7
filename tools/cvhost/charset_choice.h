// How the import's character set is chosen for each file, and what cvhost says of the choice:
// the --charset given, or (auto, the default) UTF-8 for text without a byte-order mark that is
// well-formed UTF-8 all through and goes beyond ASCII, else the reader's own default, ANSI. The
// notes on standard error (Note, which --quiet silences) say only what is not obvious: a file
// read as ANSI that has bytes from 0x80 on, a name that the byte-order mark contradicts, the
// name "Unicode". Used by import in both host programs.
#ifndef CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_
#define CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_

#include <optional>
#include <string>

#include "tools/cvhost/input_file.h"
#include "tools/cvhost/option_values.h"

namespace cvhost {

// Notes on the --charset name itself, once for a command line.
void NoteCharsetName(const PreferenceSettings& settings);

// The text of preference 1000 for the import of `input`: the catalogue name --charset gave,
// or what auto chooses (none: the reader's default stays). Notes what is not obvious. Throws
// ToolError (kExitFile) when the input cannot be read through for the choice.
std::optional<std::string> CharsetForFile(const PreferenceSettings& settings,
                                          const InputFile& input);

// The message of an import that CanRead refused: the file, the `reason` (may be empty) and what
// --force does.
std::string NotTextMessage(const PreferenceSettings& settings, const InputFile& input,
                           const std::string& reason);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_CHARSET_CHOICE_H_
