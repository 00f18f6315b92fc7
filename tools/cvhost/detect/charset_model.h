// The character-pair model that the charset detector scores decoded text with: for each group
// of languages (Western European, Cyrillic, Japanese, ...) what a character costs after the one
// before it, in eighths of a bit, with case folded. Made by scripts/make-detect-model from
// translated message catalogues and built into cvhost as data (charset_model.bin); read on
// first use. Used by the detector.
#ifndef CORVANE_TOOLS_CVHOST_DETECT_CHARSET_MODEL_H_
#define CORVANE_TOOLS_CVHOST_DETECT_CHARSET_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvhost::detect {

// A map from 32-bit keys to a byte, open addressing; a key of all ones is no key.
class ByteMap {
 public:
  void Reserve(std::size_t count);
  void Put(std::uint32_t key, std::uint8_t value);
  // The value of `key`, or -1.
  int Find(std::uint32_t key) const {
    std::size_t slot = Hash(key) & mask_;
    while (true) {
      const std::uint32_t at = keys_[slot];
      if (at == key) return values_[slot];
      if (at == kEmpty) return -1;
      slot = (slot + 1) & mask_;
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static std::size_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> 7; }
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint8_t> values_;
  std::size_t mask_ = 0;
};

struct LanguageGroup {
  std::string name;
  int pairPenalty = 0;  // a pair the model lacks: the second character's cost and this
  int lacking = 0;      // a character the group lacks
  int asciiLetter = 0;  // an ASCII letter, from their share of the group's text
  ByteMap characters;   // code point -> cost
  ByteMap pairs;        // first << 16 | second -> cost of the second after the first

  // What `second` costs after `first` (folded code points of the BMP).
  int Cost(std::uint32_t first, std::uint32_t second) const {
    const int own = characters.Find(second);
    if (own < 0) return lacking;
    const int pair = pairs.Find(first << 16 | second);
    return pair >= 0 ? pair : own + pairPenalty;
  }
};

class CharsetModel {
 public:
  // Parses the model's bytes; throws ToolError (kExitReaderFailure) when they are not one.
  explicit CharsetModel(std::string_view bytes);

  // The model built into cvhost, read on first use.
  static const CharsetModel& BuiltIn();

  // The symbol a code point counts as: case folded, every ASCII character but a letter a
  // space; a code point outside the BMP as U+FFFD.
  std::uint32_t Symbol(std::uint32_t codePoint) const {
    if (codePoint < 0x80) {
      const std::uint32_t lower = codePoint | 0x20;
      return lower >= 'a' && lower <= 'z' ? lower : ' ';
    }
    if (codePoint < folds_.size()) return folds_[codePoint];
    return codePoint < 0x10000 ? codePoint : 0xFFFD;
  }

  // Whether a code point is a capital letter, or a small letter that has a capital.
  bool Capital(std::uint32_t codePoint) const {
    return codePoint < 0x80 ? codePoint >= 'A' && codePoint <= 'Z' : Symbol(codePoint) != codePoint;
  }
  bool Small(std::uint32_t codePoint) const {
    if (codePoint < 0x80) return codePoint >= 'a' && codePoint <= 'z';
    return codePoint < small_.size() && small_[codePoint];
  }

  // The group named `name`, or null.
  const LanguageGroup* Group(std::string_view name) const;
  const std::vector<LanguageGroup>& Groups() const { return groups_; }

 private:
  std::vector<std::uint16_t> folds_;
  std::vector<bool> small_;  // what a capital folds to
  std::vector<LanguageGroup> groups_;
};

}  // namespace cvhost::detect

#endif  // CORVANE_TOOLS_CVHOST_DETECT_CHARSET_MODEL_H_
