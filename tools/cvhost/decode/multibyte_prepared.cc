// The multi-byte tables made ready for the loops, once each, and whole texts decoded with the
// per-character steps (multibyte_prepared.h).
#include "tools/cvhost/decode/multibyte_prepared.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
  char* end = mode == LineEnds::kCr     ? decode::PutLineEnd<LineEnds::kCr>(bytes)
              : mode == LineEnds::kCrLf ? decode::PutLineEnd<LineEnds::kCrLf>(bytes)
                                        : decode::PutLineEnd<LineEnds::kLf>(bytes);
  return WordOf(bytes, static_cast<unsigned>(end - bytes));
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
  // In the order of the words in memory.
  Utf8Word ascii[0x80];
  for (unsigned first = 0; first < 0x80; ++first)
    ascii[first] = first == '\r' ? LineEndWord(mode) : WordOf(first);
  for (unsigned second = 0; second < 0x100; ++second)
    std::copy(ascii, ascii + 0x80, prepared->words.begin() + (second << 8));
  // The pairs of one character up to U+FFFF in the order of the words in memory (the second
  // byte the slower), then those of a sequence in the order of the pairs.
  auto valueOf = [&table](unsigned lead, unsigned column) {
    return table.pairs[table.leads[lead - 0x80] * table.trailCount + column];
  };
  auto isSequence = [&table](std::uint16_t value) {
    return value >= kSequenceBase && value < kSequenceBase + table.sequenceCount;
  };
  for (unsigned second = 0; second < 0x100; ++second) {
    const unsigned column = table.trails[second];
    if (column >= table.trailCount) continue;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
      if (!loops.leads[lead]) continue;
      const std::uint16_t value = valueOf(lead, column);
      if (value != 0 && !isSequence(value)) prepared->words[lead | second << 8] = WordOf(value);
    }
  }
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    if (!loops.leads[lead]) continue;
    for (unsigned second = 0; second < 0x100; ++second) {
      const unsigned column = table.trails[second];
      if (column >= table.trailCount) continue;
      const std::uint16_t value = valueOf(lead, column);
      if (!isSequence(value)) continue;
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

}  // namespace

const decode::MultiByteUtf8& PreparedMultiByte(const MultiByteTable& table, LineEnds mode) {
  static std::vector<std::array<std::unique_ptr<PreparedTable>, 3>> prepared(
      MultiByteTables().size());
  std::unique_ptr<PreparedTable>& slot =
      prepared[static_cast<std::size_t>(&table - MultiByteTables().data())]
              [static_cast<std::size_t>(mode)];
  if (!slot) slot = Prepare(table, mode);
  return slot->loops;
}

unsigned long long DecodeMultiByteWhole(const MultiByteTable& table, const std::uint8_t* data,
                                        std::size_t size, std::string& utf8) {
  const decode::MultiByteUtf8& loops = PreparedMultiByte(table);
  const std::size_t start = utf8.size();
  utf8.resize(start + loops.longest * size + decode::kSlack);
  char* const begin = utf8.data() + start;
  char* out = begin;
  unsigned long long replaced = 0;
  std::size_t at = 0;
  decode::MultiByteSteps<LineEnds::kLf>(loops, data, at, size, out, replaced, decode::kNoBlocks);
  // A character that the end cuts.
  if (at < size) out = decode::PutReplacementCounted(out, replaced);
  utf8.resize(start + static_cast<std::size_t>(out - begin));
  return replaced;
}

}  // namespace cvhost
