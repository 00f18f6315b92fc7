// Whether text that is about to be read as ANSI looks like UTF-8: no byte-order mark, at least
// one non-ASCII character, and every sequence well formed. Used by import to suggest
// --charset utf-8 once on standard error.
#ifndef CORVANE_TOOLS_CVHOST_UTF8_HINT_H_
#define CORVANE_TOOLS_CVHOST_UTF8_HINT_H_

#include <string_view>

namespace cvhost {

// `head` is the start of the file, or all of it when `whole`; a sequence cut off at the end of
// a start counts as well formed.
bool LooksLikeUtf8(std::string_view head, bool whole);

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_UTF8_HINT_H_
