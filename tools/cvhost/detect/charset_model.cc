/*
 * Parses the character-pair model from one flat run of bytes into lookup tables. The constructor
 * reads front to back through Reader: signature and version, case folds, then the language groups
 * with their character and pair costs. Each count comes before its entries, so a ByteMap is
 * reserved before it is filled. A short read or leftover bytes throw ToolError, so no half-read
 * model is ever handed out.
 */
#include "tools/cvhost/detect/charset_model.h"

#include <algorithm>
#include <numeric>

#include "tools/cvhost/exit_status.h"

namespace cvhost::detect {

// The model's bytes, built in from charset_model.bin.
extern const unsigned char kCharsetModelBytes[];
extern const std::size_t kCharsetModelBytesSize;

// Drops what the map held. The capacity is a power of two so that mask_ can replace a modulo, and
// at least twice `count` so that probing meets an empty slot and ends: 100 keys give 256 slots,
// none give 16.
void ByteMap::Reserve(std::size_t count) {
  std::size_t capacity = 16;
  while (capacity < 2 * count)
    capacity *= 2;
  keys_.assign(capacity, kEmpty);
  values_.assign(capacity, 0);
  mask_ = capacity - 1;
}

// Does not grow the table, so Reserve must have allowed for the key; a key put twice keeps the
// later value.
void ByteMap::Put(std::uint32_t key, std::uint8_t value) {
  std::size_t slot = Hash(key) & mask_;
  while (keys_[slot] != kEmpty && keys_[slot] != key)
    slot = (slot + 1) & mask_;
  keys_[slot] = key;
  values_[slot] = value;
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint32_t Number(int size) {
    Need(static_cast<std::size_t>(size));
    std::uint32_t value = 0;
    // Lowest byte first: 34 12 reads as 0x1234.
    for (int i = 0; i < size; ++i)
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += static_cast<std::size_t>(size);
    return value;
  }
  std::string Text(std::size_t size) {
    Need(size);
    std::string text(bytes_.substr(at_, size));
    at_ += size;
    return text;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  void Need(std::size_t size) const {
    // at_ never passes the end, so this subtraction cannot wrap, while at_ + size could.
    if (bytes_.size() - at_ < size) Broken();
  }
  [[noreturn]] static void Broken() {
    throw ToolError(kExitReaderFailure, "the charset detector's model is damaged");
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

CharsetModel::CharsetModel(std::string_view bytes) {
  Reader in(bytes);
  if (in.Text(4) != "CVDM" || in.Number(2) != 1) {
    throw ToolError(kExitReaderFailure, "the charset detector's model is of an unknown form");
  }
  folds_.resize(0x3000);
  // Code points without a fold entry stand for themselves.
  std::iota(folds_.begin(), folds_.end(), std::uint16_t{0});
  small_.assign(folds_.size(), false);
  for (std::uint32_t count = in.Number(2); count > 0; --count) {
    const std::uint32_t from = in.Number(2);
    const std::uint32_t to = in.Number(2);
    if (from < folds_.size()) folds_[from] = static_cast<std::uint16_t>(to);
    if (to < small_.size()) small_[to] = true;
  }
  for (std::uint32_t count = in.Number(2); count > 0; --count) {
    LanguageGroup& group = groups_.emplace_back();
    group.name = in.Text(in.Number(1));
    group.pairPenalty = static_cast<int>(in.Number(1));
    group.lacking = static_cast<int>(in.Number(1));
    group.asciiLetter = static_cast<int>(in.Number(1));
    const std::uint32_t characters = in.Number(2);
    group.characters.Reserve(characters);
    for (std::uint32_t i = 0; i < characters; ++i) {
      // Read in its own statement, because C++ leaves the evaluation order of Put's arguments
      // open.
      const std::uint32_t cp = in.Number(2);
      group.characters.Put(cp, static_cast<std::uint8_t>(in.Number(1)));
    }
    const std::uint32_t pairs = in.Number(4);
    group.pairs.Reserve(pairs);
    for (std::uint32_t i = 0; i < pairs; ++i) {
      const std::uint32_t first = in.Number(2);
      const std::uint32_t second = in.Number(2);
      group.pairs.Put(first << 16 | second, static_cast<std::uint8_t>(in.Number(1)));
    }
  }
  if (!in.AtEnd()) {
    throw ToolError(kExitReaderFailure, "the charset detector's model has bytes past its end");
  }
}

const CharsetModel& CharsetModel::BuiltIn() {
  // Built once, even with several threads calling; if parsing throws, the next call tries again.
  static const CharsetModel model(
      std::string_view(reinterpret_cast<const char*>(kCharsetModelBytes), kCharsetModelBytesSize));
  return model;
}

const LanguageGroup* CharsetModel::Group(std::string_view name) const {
  auto found = std::find_if(groups_.begin(), groups_.end(),
                            [name](const LanguageGroup& group) { return group.name == name; });
  // Points into groups_, so it lives no longer than the model.
  return found == groups_.end() ? nullptr : &*found;
}

}  // namespace cvhost::detect
