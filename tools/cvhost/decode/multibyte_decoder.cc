// The decoder of the multi-byte character sets that have a table of cvhost's
// (multibyte_tables.h): each table turned once into the UTF-8 that the loops store
// (multibyte_steps.h), the loops in use over pieces of the input, and the bytes of a character
// that one call's end cuts kept for the next. Offered first for every multi-byte code page, on
// every system, before the system's converters.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/cvhost/decode/decode_paths.h"
#include "tools/cvhost/decode/multibyte_tables.h"
#include "tools/cvhost/decode/system_converters.h"

namespace cvhost {

const MultiByteTable* FindMultiByteTable(const char* name) {
  if (name == nullptr) return nullptr;
  for (const MultiByteTable& table : MultiByteTables()) {
    if (std::strcmp(table.name, name) == 0) return &table;
  }
  return nullptr;
}

namespace {

using decode::Utf8Word;

// Up to three bytes as a word.
Utf8Word WordOf(const char* bytes, unsigned length, Utf8Word flags = 0) {
  Utf8Word word = flags | static_cast<Utf8Word>(length) << 24;
  for (unsigned k = 0; k < length; ++k)
    word |= static_cast<Utf8Word>(static_cast<std::uint8_t>(bytes[k])) << (8 * k);
  return word;
}

// The UTF-8 of `cp` (below U+10000) as a word.
Utf8Word WordOf(std::uint32_t cp, Utf8Word flags = 0) {
  char bytes[4] = {};
  return WordOf(
      bytes, static_cast<unsigned>(decode::PutCodePoint<LineEnds::kLf>(cp, bytes) - bytes), flags);
}

// A CR's word: its line end in `mode`.
Utf8Word LineEndWord(LineEnds mode) {
  char bytes[4] = {};
  return WordOf(bytes, static_cast<unsigned>(decode::PutCodePoint('\r', mode, bytes) - bytes));
}

// A table as the loops read it, with the storage behind its pointers.
struct PreparedTable {
  decode::MultiByteUtf8 loops{};
  std::vector<Utf8Word> words;
  std::vector<decode::Utf8Sequence> sequences;
};

// The lead bytes as at most two ranges; false when they need more.
bool LeadRanges(const decode::MultiByteUtf8& loops, std::uint8_t (&ranges)[2][2]) {
  unsigned count = 0;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    if (!loops.leads[b] || loops.leads[b - 1]) continue;
    if (count == 2) return false;
    unsigned last = b;
    while (last < 0xFF && loops.leads[last + 1])
      ++last;
    ranges[count][0] = static_cast<std::uint8_t>(b);
    ranges[count][1] = static_cast<std::uint8_t>(last);
    ++count;
  }
  if (count == 0) return false;
  if (count == 1) {
    ranges[1][0] = ranges[0][0];
    ranges[1][1] = ranges[0][1];
  }
  return true;
}

std::unique_ptr<PreparedTable> Prepare(const MultiByteTable& table, LineEnds mode) {
  auto prepared = std::make_unique<PreparedTable>();
  decode::MultiByteUtf8& loops = prepared->loops;
  loops.leads.fill(false);
  loops.singles.fill(0);
  for (unsigned b = 0x80; b < 0x100; ++b) {
    loops.leads[b] = table.leads[b - 0x80] != kNotLead;
    const std::uint16_t cp = table.singles[b - 0x80];
    loops.singles[b] = cp == 0 ? WordOf(decode::kReplacement, decode::kWordReplaces) : WordOf(cp);
  }
  std::copy(std::begin(table.trails), std::end(table.trails), loops.trails.begin());
  if (!LeadRanges(loops, loops.leadRanges)) {
    throw std::logic_error(std::string("the lead bytes of ") + table.name + " are no two ranges");
  }
  // Three bytes of output for a byte alone or a U+FFFD, two for a CR as CR LF, and whatever
  // the longest sequence gives for its pair.
  loops.longest = 3;
  prepared->words.assign(0x10000, 0);
  for (unsigned first = 0; first < 0x80; ++first) {
    const Utf8Word word = first == '\r' ? LineEndWord(mode) : WordOf(first);
    for (unsigned second = 0; second < 0x100; ++second)
      prepared->words[first | second << 8] = word;
  }
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    if (!loops.leads[lead]) continue;
    const unsigned row = table.leads[lead - 0x80];
    for (unsigned second = 0; second < 0x100; ++second) {
      const unsigned column = table.trails[second];
      if (column >= table.trailCount) continue;
      const std::uint16_t value = table.pairs[row * table.trailCount + column];
      if (value == 0) continue;
      if (value < kSequenceBase || value >= kSequenceBase + table.sequenceCount) {
        prepared->words[lead | second << 8] = WordOf(value);
        continue;
      }
      decode::Utf8Sequence sequence{};
      sequence.pair = static_cast<std::uint16_t>(lead << 8 | second);
      char* end = sequence.utf8;
      for (std::uint32_t cp : table.sequences[value - kSequenceBase]) {
        if (cp != 0) end = decode::PutCodePoint<LineEnds::kLf>(cp, end);
      }
      sequence.length = static_cast<std::uint8_t>(end - sequence.utf8);
      loops.longest = std::max<std::size_t>(loops.longest, (sequence.length + 1) / 2);
      prepared->sequences.push_back(sequence);  // in the order of the pairs
    }
  }
  loops.words = prepared->words.data();
  loops.sequences = prepared->sequences.data();
  loops.sequenceCount = static_cast<unsigned>(prepared->sequences.size());
  loops.ranges = table.ranges;
  loops.rangeCount = table.rangeCount;
  return prepared;
}

// Each table's prepared form for each line-end mode, made on first use and kept.
const decode::MultiByteUtf8& Prepared(const MultiByteTable& table, LineEnds mode) {
  static std::vector<std::array<std::unique_ptr<PreparedTable>, 3>> prepared(
      MultiByteTables().size());
  std::unique_ptr<PreparedTable>& slot =
      prepared[static_cast<std::size_t>(&table - MultiByteTables().data())]
              [static_cast<std::size_t>(mode)];
  if (!slot) slot = Prepare(table, mode);
  return slot->loops;
}

class MultiByteDecoder : public TextDecoder {
 public:
  explicit MultiByteDecoder(const MultiByteTable& table)
      : table_(table), loops_(&Prepared(table, LineEnds::kLf)) {
    // Made now, so that a table whose lead bytes the loops cannot take fails here.
  }

  void Decode(const std::uint8_t* data, std::size_t size, Utf8Output& out) override {
    if (carryCount_ > 0) {
      // The carried start of a character with the first bytes of `data`: enough for the
      // character, which is at most four bytes long, to end.
      std::uint8_t joined[sizeof carry_ + 4];
      const std::size_t added = std::min<std::size_t>(size, 4);
      std::copy(carry_, carry_ + carryCount_, joined);
      std::copy(data, data + added, joined + carryCount_);
      const std::size_t length = carryCount_ + added;
      const std::size_t used = Convert(joined, length, out);
      if (used < carryCount_) {
        // All of `data` went to a character still cut.
        std::copy(joined + used, joined + length, carry_);
        carryCount_ = length - used;
        return;
      }
      data += used - carryCount_;
      size -= used - carryCount_;
      carryCount_ = 0;
    }
    while (size > 0) {
      const std::size_t piece = std::min(size, decode::kPiece);
      const std::size_t used = Convert(data, piece, out);
      if (used < piece && piece == size) {
        carryCount_ = size - used;
        std::copy(data + used, data + size, carry_);
        return;
      }
      data += used;
      size -= used;
    }
  }
  void Finish(Utf8Output& out) override {
    if (carryCount_ > 0) {
      out.CodePoint(decode::kReplacement);
      ++replaced_;
    }
    carryCount_ = 0;
  }
  std::optional<unsigned long long> Replacements() const override { return replaced_; }

 private:
  // Decodes what `size` bytes hold up to a character that their end cuts; returns the bytes
  // taken.
  std::size_t Convert(const std::uint8_t* data, std::size_t size, Utf8Output& out) {
    if (out.lineEnds() != mode_) {
      mode_ = out.lineEnds();
      loops_ = &Prepared(table_, mode_);
    }
    const decode::Kernels& kernels = decode::KernelsInUse(mode_);
    char* start = out.Reserve(loops_->longest * size + decode::kSlack);
    std::size_t used = 0;
    char* end = kernels.multiByte(*loops_, data, size, start, used, replaced_);
    out.Commit(static_cast<std::size_t>(end - start));
    return used;
  }

  const MultiByteTable& table_;
  LineEnds mode_ = LineEnds::kLf;
  const decode::MultiByteUtf8* loops_;  // the table prepared for mode_
  std::uint8_t carry_[3] = {};
  std::size_t carryCount_ = 0;
  unsigned long long replaced_ = 0;
};

std::string TableName(const plaintext::TextConversion& conversion) {
  const MultiByteTable* table = FindMultiByteTable(conversion.multiByteTable);
  if (table == nullptr) return std::string();
  return std::string("table ") + table->name + " (" + table->source + ")";
}

std::unique_ptr<TextDecoder> MakeStream(const plaintext::TextConversion& conversion) {
  const MultiByteTable* table = FindMultiByteTable(conversion.multiByteTable);
  if (table == nullptr) return nullptr;
  return std::make_unique<MultiByteDecoder>(*table);
}

bool NoTable(const plaintext::TextConversion&, ByteEntries&) {
  return false;
}

}  // namespace

const SystemConverter kMultiByteTableConverter = {TableName, MakeStream, NoTable};

}  // namespace cvhost
