// The values of the options in the option table (tools/cvhost/option_table.h), checked and put
// into the form the programs use, and the import's preference settings that they make with the
// rules between them. The same code for cvhost's command line (whose CLI11 checks call
// CheckOptionValue) and for the parser of the trace build cvhost.exe, so that both take the same
// names with the same case folding and ranges, and refuse the same values with the same words.
#ifndef CORVANE_TOOLS_CVHOST_OPTION_VALUES_H_
#define CORVANE_TOOLS_CVHOST_OPTION_VALUES_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tools/cvhost/charset_names.h"
#include "tools/cvhost/option_table.h"

namespace cvhost {

// Why `text` is no value of `row`, or empty when it is one.
std::string CheckOptionValue(const OptionRow& row, std::string_view text);

// A value of `row` that CheckOptionValue took, as the programs use it: a word as the table
// writes it ("macintosh" is "Macintosh"), a character-set name as its catalogue name, else
// `text` itself.
std::string CanonicalValue(const OptionRow& row, std::string_view text);

// The index in the row's words of a value that CheckOptionValue took.
int WordIndex(const OptionRow& row, std::string_view text);

// The import options to set on the offered preference list before it goes to Init.
class PreferenceSettings {
 public:
  // Takes the value of an option that sets preferences (a switch: empty), checked already.
  void Take(const OptionRow& row, std::string_view text);

  // The value given for the option `id` (canonical; empty for a switch), or none.
  const std::optional<std::string>& Value(OptionId id) const {
    return values_[static_cast<std::size_t>(id)];
  }
  // Any option that sets a preference was given.
  bool Any() const;

  // The character set is chosen for each file by cvhost: --charset auto, or no --charset.
  bool ChoosesCharset() const;
  // The catalogue name that --charset gave (none for auto or no --charset).
  std::optional<std::string> Charset() const;
  // What the --charset name says besides its entry, as LookUpCharset found it.
  const std::optional<CharsetChoice>& CharsetChosen() const { return charset_; }

  // The rules between the import options: the platform that a name of a byte order gives
  // (set here when there is none), no preference option with `noOptions`. Returns why the
  // options cannot go together, or empty.
  std::string Complete(bool noOptions);

 private:
  std::array<std::optional<std::string>, kOptionCount> values_;
  std::optional<CharsetChoice> charset_;
};

}  // namespace cvhost

#endif  // CORVANE_TOOLS_CVHOST_OPTION_VALUES_H_
