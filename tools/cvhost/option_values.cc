/*
 * Judges the text given for an option by its table row, turns it into the one spelling the
 * programs use, and gathers the import settings. CheckOptionValue comes first; Take relies on it
 * and stores CanonicalValue's result under the option's id. For a charset that is not one of the
 * row's own words, Take also keeps the lookup's choice. Complete belongs after the last Take,
 * because it weighs that choice's byte order against the platform and may fill the platform in.
 */
#include "tools/cvhost/option_values.h"

#include <charconv>
#include <vector>

namespace cvhost {
namespace {

// Folds ASCII letters only, whatever the locale, so other bytes, such as those of UTF-8 text, must
// match exactly.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Matches(std::string_view text, std::string_view word, Folding folding) {
  if (folding == Folding::kExact) return text == word;
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != Lower(word[i])) return false;
  }
  return true;
}

// The word of the row that `text` is, or none.
std::optional<std::string> MatchingWord(const OptionRow& row, std::string_view text) {
  for (const std::string& word : SpaceSeparated(row.words)) {
    if (Matches(text, word, row.folding)) return word;
  }
  return std::nullopt;
}

std::string WordList(const OptionRow& row) {
  std::string list;
  for (const std::string& word : SpaceSeparated(row.words))
    list += (list.empty() ? "" : ", ") + word;
  return list;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

}  // namespace

std::string CheckOptionValue(const OptionRow& row, std::string_view text) {
  switch (row.kind) {
    case OptionKind::kSwitch:
      return "takes no value";
    case OptionKind::kNumber: {
      int value = 0;
      const char* end = text.data() + text.size();
      // from_chars takes a minus sign but no leading space or plus, and stops at the first
      // character that does not fit. "12x" gives 12 with `last` at the x, so it is refused; a
      // number too large for int sets `error`.
      auto [last, error] = std::from_chars(text.data(), end, value);
      if (text.empty() || error != std::errc() || last != end) {
        return "needs a whole number, not " + Quoted(text);
      }
      if (value >= row.least && value <= row.most) return std::string();
      // With least 1 and most INT_MAX, 0 is answered by "must be 1 or more, not 0"; with most 9
      // the range reads "1 to 9".
      std::string range = std::to_string(row.least) +
                          (row.most == INT_MAX ? " or more" : " to " + std::to_string(row.most));
      return "must be " + range + ", not " + std::string(text);
    }
    case OptionKind::kWord:
      if (MatchingWord(row, text)) return std::string();
      return "must be one of " + WordList(row) + ", not " + Quoted(text);
    case OptionKind::kCharset: {
      // The row's own words come before the catalogue, here and in CanonicalValue, so a word like
      // "auto" is not looked up as a charset.
      if (MatchingWord(row, text)) return std::string();
      CharsetLookup found = LookUpCharset(text);
      if (found.choice) return std::string();
      if (!found.refusal.empty()) return found.refusal;
      return "unknown charset " + Quoted(text) + "; 'cvhost charsets' lists the catalogue";
    }
    case OptionKind::kPath:
      if (!text.empty()) return std::string();
      if (std::string_view(row.valueName) == "FILE") return "needs a file name";
      if (std::string_view(row.valueName) == "DIR") return "needs a directory";
      return "needs a path";
  }
  return std::string();
}

std::string CanonicalValue(const OptionRow& row, std::string_view text) {
  if (row.kind == OptionKind::kWord || row.kind == OptionKind::kCharset) {
    if (std::optional<std::string> word = MatchingWord(row, text)) return *word;
  }
  if (row.kind == OptionKind::kCharset) {
    CharsetLookup found = LookUpCharset(text);
    if (found.choice) return found.choice->catalogueName;
  }
  return std::string(text);
}

int WordIndex(const OptionRow& row, std::string_view text) {
  const std::vector<std::string> words = SpaceSeparated(row.words);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (Matches(text, words[i], row.folding)) return static_cast<int>(i);
  }
  return -1;
}

void PreferenceSettings::Take(const OptionRow& row, std::string_view text) {
  values_[static_cast<std::size_t>(row.id)] = CanonicalValue(row, text);
  if (row.kind == OptionKind::kCharset && !MatchingWord(row, text)) {
    charset_ = LookUpCharset(text).choice;
  }
}

bool PreferenceSettings::Any() const {
  for (const OptionRow& row : kOptionTable) {
    // A switch is stored as an empty string, which still counts as given: the optional is tested,
    // not its text.
    if (SetsPreference(row) && Value(row.id)) return true;
  }
  return false;
}

bool PreferenceSettings::ChoosesCharset() const {
  return !charset_;
}

std::optional<std::string> PreferenceSettings::Charset() const {
  if (!charset_) return std::nullopt;
  return charset_->catalogueName;
}

std::string PreferenceSettings::Complete(bool noOptions) {
  if (noOptions && Any()) {
    return "--no-options gives Init no preference list, so no import option can be set";
  }
  // The module reads UTF-16 big-endian on platform Macintosh only, little-endian on the others.
  if (!charset_ || charset_->byteOrder == ByteOrder::kAny) return std::string();
  const bool big = charset_->byteOrder == ByteOrder::kBigEndian;
  std::optional<std::string>& platform = values_[static_cast<std::size_t>(OptionId::kPlatform)];
  // Both sides are "is big-endian": utf-16le with Macintosh compares true with false and is
  // refused, utf-16le with PC compares false with false and passes.
  if (platform && (*platform == "Macintosh") != big) {
    return std::string("--charset ") + (big ? "utf-16be" : "utf-16le") + " reads " +
           (big ? "big-endian, which the reader does on platform Macintosh only"
                : "little-endian, which the reader does on platforms PC and MACTEL") +
           "; --platform " + *platform + " contradicts it";
  }
  // From here on Value returns this platform as if it had been given on the command line.
  if (!platform) platform = big ? "Macintosh" : "PC";
  return std::string();
}

}  // namespace cvhost
