#include "tools/cvhost/detect/charset_detector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "base/import_options.h"
#include "hostside/text_facts/byte_order_mark.h"
#include "hostside/text_facts/text_scan.h"
#include "hostside/text_facts/utf8_rule.h"
#include "options/catalogue_names.h"
#include "tools/cvhost/decode/multibyte_prepared.h"
#include "tools/cvhost/decode/single_byte_tables.h"
#include "tools/cvhost/detect/charset_model.h"
#include "tools/cvhost/exit_status.h"

namespace cvhost {

const char* CatalogueNameOf(int index) {
  return plaintext::kCatalogue[index].names[0].name;
}

std::string FormatConfidence(double confidence) {
  // Confidences are hundredths already (Hundredths below): this only finds the nearest.
  const long hundredths = static_cast<long>(std::clamp(confidence, 0.0, 1.0) * 100 + 0.5);
  std::string out = std::to_string(hundredths / 100) + ".";
  out += static_cast<char>('0' + hundredths % 100 / 10);
  out += static_cast<char>('0' + hundredths % 10);
  return out;
}

namespace {

using detect::CharsetModel;
using detect::LanguageGroup;

// n / d, without a division of 64-bit numbers, which a 32-bit build leaves to a helper of the
// compiler's runtime that the Microsoft-ABI build does not have.
std::uint64_t Quotient(std::uint64_t n, std::uint64_t d) {
  std::uint64_t quotient = 0;
  std::uint64_t rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = rest << 1 | (n >> bit & 1);
    if (rest >= d) {
      rest -= d;
      quotient |= std::uint64_t{1} << bit;
    }
  }
  return quotient;
}

// The catalogue entry of text of ASCII alone.
constexpr int kAsciiEntry = 20;

// Costs are whole numbers of eighths of a bit, so that every build adds them up alike.
constexpr std::int64_t kBit = 8;

enum class SetKind { kWindows, kIso, kMacintosh, kDos, kOther, kLacking };

struct Candidate {
  int index;            // catalogue index; -1 for a set the catalogue lacks
  const char* lacking;  // its name then
  const char* table;    // and the name of its table (single_byte_tables.h, multibyte_tables.h)
  bool multiByte;       // of a set the catalogue lacks
  SetKind kind;
  const char* groups[3];  // the language groups its text is scored with (none: every group)
  int prior;              // in eighths of a bit, before the platform's part
};

// The catalogue's sets that detection chooses among, one of each decoding (the others with
// the same table give the same text: Windows EE, Croatian and Romanian are Windows CE's code
// page 1250, Windows Icelandic is ANSI's, Macintosh Ukrainian is Macintosh Cyrillic's, Central
// European CP852 is Dos Latin 2's, the two other Shift-JIS entries ShiftJis's; Macintosh Greek
// SharedCaps has no table), and sets the catalogue lacks that text is often in. A smaller prior
// wins between candidates that give the same text.
const std::vector<Candidate>& Candidates() {
  static const std::vector<Candidate> candidates = {
      {0, nullptr, nullptr, false, SetKind::kWindows, {"western"}, 0},
      {11, nullptr, nullptr, false, SetKind::kWindows, {"central"}, 8},
      {16, nullptr, nullptr, false, SetKind::kWindows, {"cyrillic"}, 0},
      {18, nullptr, nullptr, false, SetKind::kWindows, {"greek"}, 0},
      {12, nullptr, nullptr, false, SetKind::kWindows, {"turkish"}, 8},
      {19, nullptr, nullptr, false, SetKind::kWindows, {"baltic"}, 8},
      {42, nullptr, nullptr, false, SetKind::kWindows, {"arabic"}, 0},
      {43, nullptr, nullptr, false, SetKind::kWindows, {"hebrew"}, 0},
      {35, nullptr, nullptr, false, SetKind::kIso, {"central"}, 16},
      {36, nullptr, nullptr, false, SetKind::kIso, {"cyrillic"}, 24},
      {37, nullptr, nullptr, false, SetKind::kIso, {"greek"}, 16},
      {38, nullptr, nullptr, false, SetKind::kIso, {"turkish"}, 16},
      {44, nullptr, nullptr, false, SetKind::kIso, {"arabic"}, 16},
      {30, nullptr, nullptr, false, SetKind::kOther, {"cyrillic"}, 8},
      {31, nullptr, nullptr, false, SetKind::kOther, {"cyrillic"}, 16},
      {23, nullptr, nullptr, false, SetKind::kMacintosh, {"western"}, 0},
      {10, nullptr, nullptr, false, SetKind::kMacintosh, {"central", "baltic"}, 0},
      {13, nullptr, nullptr, false, SetKind::kMacintosh, {"turkish"}, 8},
      {14, nullptr, nullptr, false, SetKind::kMacintosh, {"cyrillic"}, 0},
      {15, nullptr, nullptr, false, SetKind::kMacintosh, {"greek"}, 0},
      {24, nullptr, nullptr, false, SetKind::kMacintosh, {"central"}, 16},
      {26, nullptr, nullptr, false, SetKind::kMacintosh, {"western"}, 16},
      {28, nullptr, nullptr, false, SetKind::kMacintosh, {"central"}, 16},
      {40, nullptr, nullptr, false, SetKind::kMacintosh, {"arabic"}, 8},
      {41, nullptr, nullptr, false, SetKind::kMacintosh, {"hebrew"}, 8},
      {22, nullptr, nullptr, false, SetKind::kDos, {"central"}, 8},
      {34, nullptr, nullptr, false, SetKind::kDos, {"cyrillic"}, 8},
      {45, nullptr, nullptr, false, SetKind::kDos, {"arabic"}, 8},
      {3, nullptr, nullptr, false, SetKind::kOther, {"japanese"}, 0},
      {6, nullptr, nullptr, false, SetKind::kOther, {"japanese"}, 2},
      // GB18030 reads all GB2312 text as GB2312 does, and the GBK characters that the part
      // scored may lack too: it wins the ties.
      {7, nullptr, nullptr, false, SetKind::kOther, {"chinese-simplified"}, 8},
      {8,
       nullptr,
       nullptr,
       false,
       SetKind::kOther,
       {"chinese-simplified", "chinese-traditional"},
       0},
      {9, nullptr, nullptr, false, SetKind::kOther, {"chinese-traditional"}, 0},
      {21, nullptr, nullptr, false, SetKind::kOther, {"korean"}, 0},
      // UTF-8 that is not well-formed all through: text in any language with a few bytes
      // amiss, which every legacy set would garble.
      {2, nullptr, nullptr, false, SetKind::kOther, {}, 0},
      // The sets the catalogue lacks; their tables are made for the detection alone
      // (tools/cvhost_data.cmake, make_multibyte_tables.pl).
      {-1, "EUC-JP", "euc-jp", true, SetKind::kLacking, {"japanese"}, 0},
      {-1, "CP866", "cp866", false, SetKind::kLacking, {"cyrillic"}, 0},
      {-1, "TIS-620", "tis-620", false, SetKind::kLacking, {"thai"}, 0},
      {-1, "CP850", "cp850", false, SetKind::kLacking, {"western"}, 0},
  };
  return candidates;
}

// A candidate's prior in eighths of a bit: its own, and the platform's part (a Macintosh set
// is less likely on a PC and the other way round; a set the catalogue lacks is named only when
// clearly ahead of every catalogue set).
std::int64_t PriorOf(const Candidate& candidate, PlatformHint hint) {
  int bits = 0;
  switch (candidate.kind) {
    case SetKind::kMacintosh:
      if (hint == PlatformHint::kPc) bits += 4;
      break;
    case SetKind::kWindows:
      if (hint == PlatformHint::kMacintosh) bits += 2;
      break;
    case SetKind::kIso:
    case SetKind::kOther:
      break;
    case SetKind::kDos:
      bits += 3;
      break;
    case SetKind::kLacking:
      bits += 6;
      break;
  }
  return candidate.prior + bits * kBit;
}

bool MultiByte(const Candidate& candidate) {
  if (candidate.index < 0) return candidate.multiByte;
  if (candidate.index == plaintext::kCharacterSetUtf8) return true;
  return plaintext::kCatalogue[candidate.index].form != plaintext::CodePageForm::kSingleByte;
}

const SingleByteTable* SingleByteTableOf(const Candidate& candidate) {
  return candidate.index >= 0 ? SingleByteTableOfRow(candidate.index)
                              : FindSingleByteTable(candidate.table);
}

const MultiByteTable* MultiByteTableOf(const Candidate& candidate) {
  return FindMultiByteTable(candidate.index >= 0
                                ? plaintext::kCatalogue[candidate.index].conversion.multiByteTable
                                : candidate.table);
}

// A decoded character as scoring sees it: its symbol (charset_model.h) and what it is.
constexpr std::uint32_t kSymbolBits = 0xFFFF;
constexpr std::uint32_t kCapital = 1u << 16;
constexpr std::uint32_t kSmall = 1u << 17;
constexpr std::uint32_t kUndefined = 1u << 18;

std::uint32_t Packed(const CharsetModel& model, std::uint32_t codePoint) {
  if (codePoint == 0 || codePoint == 0xFFFD) return kUndefined | ' ';
  return model.Symbol(codePoint) | (model.Capital(codePoint) ? kCapital : 0) |
         (model.Small(codePoint) ? kSmall : 0);
}

// What each byte of a single-byte candidate decodes to, as its table says; a byte that stands
// for nothing, or for a C1 control, is undefined (0).
struct ByteCodes {
  bool known = false;  // the candidate has its table
  std::array<std::uint32_t, 256> codePoints{};
  std::array<std::uint32_t, 256> packed{};  // as scoring sees them (Packed)
};

// Every candidate's, made on first use.
const std::vector<ByteCodes>& AllByteCodes() {
  static const std::vector<ByteCodes> made = [] {
    const CharsetModel& model = CharsetModel::BuiltIn();
    std::vector<ByteCodes> all(Candidates().size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      const SingleByteTable* table = SingleByteTableOf(Candidates()[i]);
      if (MultiByte(Candidates()[i]) || table == nullptr) continue;
      ByteCodes& codes = all[i];
      codes.known = true;
      for (unsigned b = 0; b < 256; ++b) {
        std::uint32_t cp = table->codePoints[b][0];
        if (cp == 0xFFFD || (cp >= 0x80 && cp < 0xA0)) cp = 0;
        codes.codePoints[b] = cp;
        codes.packed[b] = Packed(model, b < 0x80 ? b : cp);
      }
    }
    return all;
  }();
  return made;
}

// The windows of the input that scoring reads.
struct Sample {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;  // where each window begins in `bytes`; the first is 0
  bool whole = false;               // the windows are the whole input

  std::size_t Windows() const { return starts.size(); }
  std::span<const std::uint8_t> Window(std::size_t i) const {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
    return {bytes.data() + starts[i], end - starts[i]};
  }
};

// Reads `count` bytes at `at`, or throws.
void ReadFully(const DetectionInput& input, unsigned long long at, std::uint8_t* buffer,
               std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = input.readAt(at + got, buffer + got, count - got);
    if (n == 0) {
      throw ToolError(kExitFile, "cannot read " + input.name + " to choose its charset");
    }
    got += n;
  }
}

// The first window and three more spread evenly over the rest, the last ending at the input's
// end, each at an even offset (UTF-16 stays aligned) and none overlapping the one before it: an
// input of up to four windows is read whole.
Sample ReadSample(const DetectionInput& input) {
  Sample sample;
  const unsigned long long size = input.size;
  const unsigned long long window = kDetectionWindow;
  std::vector<std::pair<unsigned long long, unsigned long long>> spans{{0, std::min(window, size)}};
  if (size > window) {
    for (int k = 1; k < kDetectionWindows; ++k) {
      const unsigned long long spread =
          Quotient((size - window) * static_cast<unsigned long long>(k), kDetectionWindows - 1);
      const unsigned long long at = std::max(spread & ~1ull, spans.back().second);
      const unsigned long long end = std::min(at + window, size);
      if (end > at) spans.emplace_back(at, end);
    }
  }
  unsigned long long read = 0;
  for (const auto& [at, end] : spans) {
    const std::size_t start = sample.bytes.size();
    sample.bytes.resize(start + static_cast<std::size_t>(end - at));
    ReadFully(input, at, sample.bytes.data() + start, static_cast<std::size_t>(end - at));
    sample.starts.push_back(start);
    read += end - at;
  }
  sample.whole = read == size;
  return sample;
}

// The multi-byte candidates decode at most this much of the sample, in pieces: plenty of
// characters for ideographic text, and a bound on what they cost.
constexpr std::size_t kMultiByteBudget = 16 * 1024;
constexpr std::size_t kMultiBytePiece = 4 * 1024;

// One candidate's result.
struct Scored {
  std::size_t candidate;
  std::int64_t cost;         // for the sample's non-ASCII bytes, prior included
  std::uint64_t text;        // a digest of its text, equal for candidates that give the same text
  std::int64_t letters;      // the part of `cost` that its ASCII letters make
  std::size_t sequence = 0;  // the order it was scored in
};

// Transitions into and out of non-ASCII characters, counted over the sample with every ASCII
// byte but a letter a space: what every single-byte candidate's score is made from.
struct BytePairs {
  std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(65536);
  std::vector<std::uint16_t> used;  // the pairs counted, each once
  std::array<std::uint64_t, 256> bytes{};
  std::uint64_t nonAscii = 0;
  std::uint64_t asciiLetters = 0;

  explicit BytePairs(const Sample& sample) {
    std::array<std::uint8_t, 256> classOf{};
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned lower = b | 0x20;
      classOf[b] = b >= 0x80 || (lower >= 'a' && lower <= 'z') ? static_cast<std::uint8_t>(b) : ' ';
    }
    for (std::uint8_t b : sample.bytes)
      asciiLetters += static_cast<unsigned>((b | 0x20) - 'a') < 26u;
    for (std::size_t w = 0; w < sample.Windows(); ++w) {
      std::span<const std::uint8_t> window = sample.Window(w);
      unsigned previous = ' ';
      bool previousHigh = false;
      const std::uint8_t* p = window.data();
      const std::uint8_t* end = p + window.size();
      while (p < end) {
        if (!previousHigh) {
          // Skip ASCII, which no pair counts, eight bytes at a time.
          while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull) break;
            p += 8;
          }
          while (p < end && *p < 0x80)
            ++p;
          if (p == end) break;
          previous = p == window.data() ? ' ' : classOf[p[-1]];
        }
        const unsigned cls = classOf[*p];
        const bool high = *p >= 0x80;
        if (high) {
          ++bytes[*p];
          ++nonAscii;
        }
        const unsigned key = previous << 8 | cls;
        if (counts[key]++ == 0) used.push_back(static_cast<std::uint16_t>(key));
        previous = cls;
        previousHigh = high;
        ++p;
      }
    }
  }
};

// More than 2 % of undefined sequences drops a candidate.
bool TooManyUndefined(std::uint64_t undefined, std::uint64_t all) {
  return undefined * 50 > all;
}

// What an undefined sequence costs a candidate that keeps within the limit.
constexpr std::int64_t kUndefinedCost = 24 * kBit;
// A capital after a small letter, next to a non-ASCII character: rare in text, common where
// the wrong set turns a small letter into a capital.
constexpr std::int64_t kCapitalAfterSmall = 6 * kBit;
// How much of an ASCII letter's cost in a group counts, a sixteenth: the letters of a text are
// not independent evidence of its language, but a text of mostly ASCII letters is seldom in a
// group that has few.
std::int64_t LetterCost(std::uint64_t letters, int cost) {
  return static_cast<std::int64_t>(letters * static_cast<std::uint64_t>(cost) >> 4);
}

// What `second` costs after `first` (packed) in `group`.
std::int64_t TransitionCost(const LanguageGroup& group, std::uint32_t first, std::uint32_t second) {
  if (second & kUndefined) return kUndefinedCost;
  std::int64_t cost = group.Cost(first & kSymbolBits, second & kSymbolBits);
  if ((first & kSmall) && (second & kCapital)) cost += kCapitalAfterSmall;
  return cost;
}

// A candidate whose cost passes `bound` is given up: it cannot come close to the best.
std::optional<Scored> ScoreSingleByte(std::size_t index, const BytePairs& pairs,
                                      const CharsetModel& model, PlatformHint hint,
                                      std::int64_t bound) {
  const Candidate& candidate = Candidates()[index];
  const ByteCodes& codes = AllByteCodes()[index];
  if (!codes.known) return std::nullopt;
  std::uint64_t undefined = 0;
  std::uint64_t digest = 1469598103934665603ull;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    if (pairs.bytes[b] == 0) continue;
    if (codes.codePoints[b] == 0) undefined += pairs.bytes[b];
    digest = (digest ^ (b << 24 | codes.codePoints[b])) * 1099511628211ull;
  }
  if (TooManyUndefined(undefined, pairs.nonAscii)) return std::nullopt;
  const std::array<std::uint32_t, 256>& packed = codes.packed;
  const std::int64_t limit = bound - PriorOf(candidate, hint);
  std::optional<std::int64_t> best;
  std::int64_t bestLetters = 0;
  for (const char* name : candidate.groups) {
    if (name == nullptr) break;
    const LanguageGroup* group = model.Group(name);
    if (group == nullptr) continue;
    const std::int64_t letters = LetterCost(pairs.asciiLetters, group->asciiLetter);
    std::int64_t cost = letters;
    bool given = false;
    for (std::size_t i = 0; i < pairs.used.size() && !given; ++i) {
      const std::uint16_t key = pairs.used[i];
      cost += std::int64_t{pairs.counts[key]} *
              TransitionCost(*group, packed[key >> 8], packed[key & 0xFF]);
      given = i % 64 == 63 && cost > limit;
    }
    if (given || cost > limit) continue;
    if (!best || cost < *best) {
      best = cost;
      bestLetters = letters;
    }
  }
  if (!best) return std::nullopt;
  return Scored{index, *best + PriorOf(candidate, hint), digest, bestLetters};
}

// What the non-ASCII characters of a single-byte candidate cost on their own, in the best of
// its groups: an estimate of its score, for the order of scoring.
std::int64_t CharacterCost(std::size_t index, const BytePairs& pairs, const CharsetModel& model) {
  const ByteCodes& codes = AllByteCodes()[index];
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  if (!codes.known) return best;
  for (const char* name : Candidates()[index].groups) {
    if (name == nullptr) break;
    const LanguageGroup* group = model.Group(name);
    if (group == nullptr) continue;
    std::int64_t cost = 0;
    for (unsigned b = 0x80; b < 0x100; ++b) {
      if (pairs.bytes[b] == 0) continue;
      const std::uint32_t packed = codes.packed[b];
      const int own = (packed & kUndefined) ? -1 : group->characters.Find(packed & kSymbolBits);
      cost += static_cast<std::int64_t>(pairs.bytes[b]) * (own < 0 ? group->lacking : own);
    }
    best = std::min(best, cost);
  }
  return best;
}

// Code points of UTF-8 that the decoders wrote (well formed).
template <typename Visit>
void ForEachCodePoint(const std::string& text, Visit visit) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    std::uint32_t cp = *p;
    int length = 1;
    if (cp >= 0xF0) {
      cp &= 0x07;
      length = 4;
    } else if (cp >= 0xE0) {
      cp &= 0x0F;
      length = 3;
    } else if (cp >= 0xC0) {
      cp &= 0x1F;
      length = 2;
    }
    if (end - p < length) break;
    for (int k = 1; k < length; ++k)
      cp = cp << 6 | (p[k] & 0x3F);
    p += length;
    visit(cp);
  }
}

// Appends `size` bytes of UTF-8 to `utf8` with each ill-formed piece as one U+FFFD (by the text
// facts' rule, as the text output's decoder replaces them), a sequence that the end cuts too;
// returns how many it wrote.
std::uint64_t DecodeUtf8Whole(const std::uint8_t* data, std::size_t size, std::string& utf8) {
  std::uint64_t replaced = 0;
  std::size_t at = 0;
  while (at < size) {
    const cvhostside::Utf8Lead lead = cvhostside::Utf8LeadOf(data[at]);
    std::size_t length = 1;
    bool whole = !lead.StartsNone();
    if (whole) {
      for (unsigned k = 1; k <= lead.needs; ++k, ++length) {
        if (at + k >= size || !lead.Fits(k, data[at + k])) {
          whole = false;
          break;
        }
      }
    }
    if (whole) {
      utf8.append(reinterpret_cast<const char*>(data + at), length);
    } else {
      utf8 += "\xef\xbf\xbd";
      ++replaced;
    }
    at += length;
  }
  return replaced;
}

// Where a piece of at most `most` bytes of `window` from `at` may end without cutting a
// character of any multi-byte set: after a byte below 0x30, which no set's characters go on
// with (GB18030's digits are 30 to 39); else at the most.
std::size_t PieceEnd(std::span<const std::uint8_t> window, std::size_t at, std::size_t most) {
  const std::size_t end = std::min(window.size(), at + most);
  if (end == window.size()) return end;
  for (std::size_t k = end; k > at + most / 2; --k) {
    if (window[k - 1] < 0x30) return k;
  }
  return end;
}

// The cost of a text's characters (packed) in the best of `groups`, and the part of it that
// its `letters`, the ASCII letters, make; none without a group.
struct TextCostOf {
  std::int64_t cost;
  std::int64_t letters;
};
std::optional<TextCostOf> TextCost(const std::vector<std::uint32_t>& characters,
                                   std::uint64_t letters,
                                   const std::vector<const LanguageGroup*>& groups) {
  std::optional<TextCostOf> best;
  for (const LanguageGroup* group : groups) {
    std::int64_t cost = 0;
    std::uint32_t previous = ' ';
    for (std::uint32_t character : characters) {
      if ((character & kSymbolBits) >= 0x80 || (previous & kSymbolBits) >= 0x80 ||
          (character & kUndefined)) {
        cost += TransitionCost(*group, previous, character);
      }
      previous = character;
    }
    const std::int64_t letterCost = LetterCost(letters, group->asciiLetter);
    cost += letterCost;
    if (!best || cost < best->cost) best = TextCostOf{cost, letterCost};
  }
  return best;
}

// The language groups that a candidate's text is scored in.
std::vector<const LanguageGroup*> GroupsOf(const Candidate& candidate, const CharsetModel& model) {
  std::vector<const LanguageGroup*> groups;
  if (candidate.groups[0] == nullptr) {
    for (const LanguageGroup& group : model.Groups())
      groups.push_back(&group);
  }
  for (const char* name : candidate.groups) {
    if (name != nullptr && model.Group(name) != nullptr) groups.push_back(model.Group(name));
  }
  return groups;
}

// What a multi-byte candidate's text costs in the first piece of `window`, read straight from
// its table as the decoders' steps read it (a sequence, or a four-byte character, as one
// character the model lacks), as if the whole sample's `sampleNonAscii` bytes were like it;
// none when it has more undefined sequences there than a candidate may have (a byte from 80
// that is no lead and stands for nothing alone, a lead before a byte that cannot follow it, a
// pair that stands for nothing). A candidate far behind the best single-byte one is given up
// before its table is made ready for the decoders' steps, which costs more than most
// detections.
std::optional<std::int64_t> MultiByteEstimate(const MultiByteTable& table,
                                              std::span<const std::uint8_t> window,
                                              const std::vector<const LanguageGroup*>& groups,
                                              const CharsetModel& model,
                                              std::uint64_t sampleNonAscii) {
  const std::size_t end = std::min(window.size(), kMultiBytePiece);
  std::uint64_t nonAscii = 0;
  std::uint64_t undefined = 0;
  std::uint64_t letters = 0;
  std::vector<std::uint32_t> characters;
  characters.reserve(end);
  constexpr std::uint32_t kNone = kUndefined | ' ';
  constexpr std::uint32_t kUnknown = 0xFFFE;  // a character no group has
  for (std::size_t i = 0; i < end;) {
    const std::uint8_t byte = window[i];
    if (byte < 0x80) {
      letters += static_cast<unsigned>((byte | 0x20) - 'a') < 26u;
      characters.push_back(Packed(model, byte));
      ++i;
      continue;
    }
    ++nonAscii;
    if (table.leads[byte - 0x80] == kNotLead) {
      const std::uint16_t cp = table.singles[byte - 0x80];
      undefined += cp == 0;
      characters.push_back(cp == 0 ? kNone : Packed(model, cp));
      ++i;
      continue;
    }
    if (i + 1 == end) break;
    const std::uint8_t second = window[i + 1];
    const std::uint8_t trail = table.trails[second];
    if (trail == kNotTrail) {
      ++undefined;  // the second byte is read again
      characters.push_back(kNone);
      ++i;
      continue;
    }
    if (trail == kFourByteDigit) {
      characters.push_back(kUnknown);
      i += 4;
      continue;
    }
    const std::uint16_t value = table.pairs[table.leads[byte - 0x80] * table.trailCount + trail];
    if (value == 0) {
      // An ASCII second byte is read again.
      ++undefined;
      characters.push_back(kNone);
      i += second < 0x80 ? 1 : 2;
      nonAscii += second >> 7;
      continue;
    }
    nonAscii += second >> 7;
    characters.push_back(value >= kSequenceBase ? kUnknown : Packed(model, value));
    i += 2;
  }
  if (undefined > 8 + Quotient(nonAscii, 50)) return std::nullopt;
  if (nonAscii == 0) return 0;
  const std::optional<TextCostOf> cost = TextCost(characters, letters, groups);
  if (!cost) return std::nullopt;
  return static_cast<std::int64_t>(
      Quotient(static_cast<std::uint64_t>(cost->cost) * sampleNonAscii, nonAscii));
}

// A candidate whose first piece (MultiByteEstimate) costs more than `bound` is given up.
std::optional<Scored> ScoreMultiByte(std::size_t index, const Sample& sample,
                                     std::uint64_t sampleNonAscii, const CharsetModel& model,
                                     PlatformHint hint, std::int64_t bound) {
  const Candidate& candidate = Candidates()[index];
  const bool utf8 = candidate.index == plaintext::kCharacterSetUtf8;
  const MultiByteTable* table = utf8 ? nullptr : MultiByteTableOf(candidate);
  if (table == nullptr && !utf8) return std::nullopt;
  const std::vector<const LanguageGroup*> groups = GroupsOf(candidate, model);
  if (table != nullptr) {
    const std::optional<std::int64_t> estimate =
        MultiByteEstimate(*table, sample.Window(0), groups, model, sampleNonAscii);
    if (!estimate || *estimate + PriorOf(candidate, hint) > bound) return std::nullopt;
  }
  std::string decoded;
  std::uint64_t nonAscii = 0;
  std::uint64_t undefined = 0;
  std::size_t budget = kMultiByteBudget;
  for (std::size_t w = 0; w < sample.Windows() && budget > 0; ++w) {
    std::span<const std::uint8_t> window = sample.Window(w);
    window = window.first(std::min(window.size(), budget));
    budget -= window.size();
    // The first piece of a later window may begin inside a character, and the last of any
    // may end inside one (the input's last too: a file cut short): a replacement at each such
    // edge is no fault of the text.
    std::uint64_t windowUndefined = 0;
    std::size_t at = 0;
    while (at < window.size()) {
      const std::size_t end = PieceEnd(window, at, kMultiBytePiece);
      std::uint64_t found =
          utf8 ? DecodeUtf8Whole(window.data() + at, end - at, decoded)
               : DecodeMultiByteWhole(*table, window.data() + at, end - at, decoded);
      if (at == 0 && w > 0 && found > 0) --found;
      if (end == window.size() && found > 0) --found;
      windowUndefined += found;
      for (std::size_t k = at; k < end; ++k)
        nonAscii += window[k] >> 7;
      // Hopeless: far more replacements than the limit lets through.
      if (undefined + windowUndefined > 8 + Quotient(nonAscii, 50)) return std::nullopt;
      at = end;
    }
    undefined += windowUndefined;
    decoded += '\n';
  }
  if (nonAscii == 0 || TooManyUndefined(undefined, nonAscii)) return std::nullopt;
  std::uint64_t digest = 1469598103934665603ull;
  for (unsigned char c : decoded)
    digest = (digest ^ c) * 1099511628211ull;
  // The characters once, then each group's cost of them.
  std::vector<std::uint32_t> characters;
  characters.reserve(decoded.size());
  std::uint64_t letters = 0;
  ForEachCodePoint(decoded, [&](std::uint32_t cp) {
    letters += static_cast<unsigned>((cp | 0x20) - 'a') < 26u;
    characters.push_back(Packed(model, cp));
  });
  const std::optional<TextCostOf> best = TextCost(characters, letters, groups);
  if (!best) return std::nullopt;
  // As if the whole sample had been decoded.
  const auto scale = [&](std::int64_t cost) {
    return static_cast<std::int64_t>(
        Quotient(static_cast<std::uint64_t>(cost) * sampleNonAscii, nonAscii));
  };
  return Scored{index, scale(best->cost) + PriorOf(candidate, hint), digest, scale(best->letters)};
}

// ISO-2022-JP: 7-bit text whose escapes switch to JIS X 0208.
bool LooksLikeIso2022Jp(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] != 0x1B) continue;
    if (bytes[i + 1] == '$' && (bytes[i + 2] == 'B' || bytes[i + 2] == '@')) return true;
  }
  return false;
}

enum class WideForm { kNone, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

// UTF-32 and UTF-16 without a mark, by where their zero bytes are: in text that is mostly of
// one script, most code units share their high bytes, which are zero for ASCII.
WideForm WideFormOf(std::span<const std::uint8_t> bytes) {
  const std::size_t units32 = bytes.size() / 4;
  if (units32 >= 2) {
    std::size_t le = 0, be = 0;
    for (std::size_t i = 0; i < units32; ++i) {
      const std::uint8_t* u = &bytes[4 * i];
      if (u[2] == 0 && u[3] == 0 && (u[0] != 0 || u[1] != 0)) ++le;
      if (u[0] == 0 && u[1] == 0 && (u[2] != 0 || u[3] != 0)) ++be;
    }
    if (le * 20 >= units32 * 19) return WideForm::kUtf32Le;
    if (be * 20 >= units32 * 19) return WideForm::kUtf32Be;
  }
  const std::size_t units = bytes.size() / 2;
  if (units < 2) return WideForm::kNone;
  std::size_t zeroEven = 0, zeroOdd = 0;
  for (std::size_t i = 0; i < units; ++i) {
    zeroEven += bytes[2 * i] == 0;
    zeroOdd += bytes[2 * i + 1] == 0;
  }
  // Spaces, line ends and ASCII characters have a zero high byte, and hardly any character of
  // text a zero low byte; text of one byte per character has no zero bytes at all. Zero bytes
  // at one parity only, then, if what they give reads as UTF-16.
  auto form = [&](bool big, std::size_t zeroHigh, std::size_t zeroLow) {
    if (zeroHigh < 2 || zeroHigh * 200 < units || zeroLow * 20 > zeroHigh) return false;
    std::size_t implausible = 0;
    bool high = false;
    for (std::size_t i = 0; i < units; ++i) {
      const unsigned unit =
          big ? bytes[2 * i] << 8 | bytes[2 * i + 1] : bytes[2 * i + 1] << 8 | bytes[2 * i];
      const bool lowSurrogate = unit >= 0xDC00 && unit <= 0xDFFF;
      if (high != lowSurrogate || (unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') ||
          (unit >= 0xE000 && unit <= 0xF8FF) || unit >= 0xFFFE) {
        ++implausible;
      }
      high = unit >= 0xD800 && unit <= 0xDBFF;
    }
    return implausible * 50 <= units;
  };
  if (form(false, zeroOdd, zeroEven)) return WideForm::kUtf16Le;
  if (form(true, zeroEven, zeroOdd)) return WideForm::kUtf16Be;
  return WideForm::kNone;
}

// 2^(-k/32) for k = 0 to 31, in units of 2^-32.
constexpr std::uint64_t kFractionWeights[32] = {
    4294967296, 4202935003, 4112874773, 4024744348, 3938502376, 3854108391, 3771522796, 3690706840,
    3611622603, 3534232978, 3458501653, 3384393094, 3311872529, 3240905930, 3171459999, 3103502151,
    3037000500, 2971923842, 2908241642, 2845924021, 2784941738, 2725266179, 2666869345, 2609723834,
    2553802834, 2499080105, 2445529972, 2393127307, 2341847524, 2291666561, 2242560872, 2194507417};

// How likely a text is against the best, from how much more it costs: 2^(-behind/32) in units
// of 2^-32, a quarter of a bit of evidence for each bit of cost, since the model's pairs
// overlap. Whole numbers, so that every build (the Microsoft-ABI one computes with the x87's
// registers) comes to the same answer.
std::uint64_t WeightBehind(std::int64_t behind) {
  if (behind >= 32 * 64) return 0;
  const auto steps = static_cast<unsigned>(behind);
  return kFractionWeights[steps & 31] >> (steps >> 5);
}

// `part` of `whole` in hundredths, rounded.
int Hundredths(std::uint64_t part, std::uint64_t whole) {
  return static_cast<int>(Quotient(part * 100 + (whole >> 1), whole));
}

CharsetDetection Detect(const DetectionInput& input, PlatformHint hint,
                        unsigned long long asciiBefore) {
  CharsetDetection result;
  if (input.size == 0) return result;

  // The byte-order mark decides.
  std::uint8_t head[3] = {};
  const std::size_t headSize =
      static_cast<std::size_t>(std::min<unsigned long long>(input.size, 3));
  ReadFully(input, 0, head, headSize);
  const cvhostside::ByteOrderMark mark = cvhostside::ReadByteOrderMark(head, headSize);
  if (mark.kind != cvhostside::MarkKind::kNone) {
    result.rule = DetectionRule::kByteOrderMark;
    result.index = mark.kind == cvhostside::MarkKind::kUtf8 ? plaintext::kCharacterSetUtf8
                                                            : plaintext::kCharacterSetUtf16;
    result.bigEndian = mark.kind == cvhostside::MarkKind::kUtf16Be;
    return result;
  }

  // Well-formed UTF-8 all through, as the reader keeps the text (the controls it drops left
  // out, also inside a sequence). ASCII known as such leaves no sequence open: the scan of
  // what follows it judges the whole.
  cvhostside::TextScan scan(cvhostside::ScanForm::kUtf8, nullptr, cvhostside::ScanGoal::kVerdict);
  const unsigned long long scanFrom = std::min(asciiBefore, input.size);
  {
    // Pieces from 64 KiB up to 1 MiB: text that is not UTF-8 mostly shows it early.
    std::vector<std::uint8_t> buffer;
    std::size_t piece = kDetectionWindow;
    for (unsigned long long at = scanFrom; at < input.size && scan.WellFormed();) {
      const std::size_t count =
          static_cast<std::size_t>(std::min<unsigned long long>(input.size - at, piece));
      buffer.resize(count);
      ReadFully(input, at, buffer.data(), count);
      scan.Add(buffer.data(), count);
      at += count;
      piece = std::min<std::size_t>(piece * 2, std::size_t{1} << 20);
    }
    scan.Finish();
  }
  if (scan.WellFormed() && scan.NonAscii()) {
    result.rule = DetectionRule::kUtf8;
    result.index = plaintext::kCharacterSetUtf8;
    return result;
  }
  if (scan.FirstIllFormed()) result.firstIllFormed = scanFrom + *scan.FirstIllFormed();

  const Sample sample = ReadSample(input);
  auto lacking = [&result](const char* name) {
    result.rule = DetectionRule::kLacking;
    result.index = plaintext::kCharacterSetAnsi;
    result.lacking = name;
    return result;
  };
  // UTF-16 and UTF-32 without a mark, whose zero bytes are ASCII to the UTF-8 scan.
  switch (WideFormOf(sample.Window(0))) {
    case WideForm::kUtf32Le:
    case WideForm::kUtf32Be:
      return lacking("UTF-32");
    case WideForm::kUtf16Le:
    case WideForm::kUtf16Be:
      result.rule = DetectionRule::kUtf16;
      result.index = plaintext::kCharacterSetUtf16;
      result.bigEndian = WideFormOf(sample.Window(0)) == WideForm::kUtf16Be;
      return result;
    case WideForm::kNone:
      break;
  }
  if (scan.WellFormed()) {
    // Only ASCII, which reads alike in every set but ISO-2022-JP.
    if (LooksLikeIso2022Jp(sample.bytes)) return lacking("ISO-2022-JP");
    result.rule = DetectionRule::kAscii;
    result.index = kAsciiEntry;
    return result;
  }

  const CharsetModel& model = CharsetModel::BuiltIn();
  const BytePairs pairs(sample);
  std::vector<Scored> scored;
  // The single-byte candidates by what their characters alone cost, so that the best is met
  // early and the far worse are given up half scored, then the multi-byte ones, of which those
  // whose characters alone cost far more than the best so far are given up unscored.
  std::vector<std::pair<std::int64_t, std::size_t>> order;
  for (std::size_t i = 0; i < Candidates().size(); ++i) {
    order.emplace_back(MultiByte(Candidates()[i]) ? std::numeric_limits<std::int64_t>::max()
                                                  : CharacterCost(i, pairs, model),
                       i);
  }
  // (Not std::stable_sort, which asks for memory with std::nothrow, which the Microsoft-ABI
  // build's runtime does not define: the pairs and the sequence numbers below order alike.)
  std::sort(order.begin(), order.end());
  // Beyond this many bits behind the best, a candidate's share is nil.
  constexpr std::int64_t kHopeless = 100 * kBit;
  std::int64_t bestCost = std::numeric_limits<std::int64_t>::max() / 4;
  for (const auto& [estimate, i] : order) {
    // A multi-byte candidate's estimate is of its first piece alone: a quarter more, and the
    // margin twice over, before it is given up.
    std::optional<Scored> one = MultiByte(Candidates()[i])
                                    ? ScoreMultiByte(i, sample, pairs.nonAscii, model, hint,
                                                     bestCost + bestCost / 4 + 2 * kHopeless)
                                    : ScoreSingleByte(i, pairs, model, hint, bestCost + kHopeless);
    if (!one) continue;
    one->sequence = scored.size();
    scored.push_back(*one);
    bestCost = std::min(bestCost, one->cost);
  }
  result.rule = DetectionRule::kUndecided;
  result.index = plaintext::kCharacterSetAnsi;
  if (scored.empty()) return result;
  std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.sequence < b.sequence;
  });
  // One per text: the best of the candidates that give it.
  std::vector<Scored> distinct;
  for (const Scored& one : scored) {
    if (std::none_of(distinct.begin(), distinct.end(),
                     [&one](const Scored& kept) { return kept.text == one.text; })) {
      distinct.push_back(one);
    }
  }
  // How likely each text is, from the differences of the costs.
  std::vector<std::uint64_t> weights;
  std::uint64_t total = 0;
  for (const Scored& one : distinct) {
    weights.push_back(WeightBehind(one.cost - distinct.front().cost));
    total += weights.back();
  }
  result.confidence = Hundredths(weights.front(), total) / 100.0;
  // The others that came close (and the best itself when none is clearly ahead).
  auto addClose = [&](std::size_t i) {
    const int hundredths = Hundredths(weights[i], total);
    if (Candidates()[distinct[i].candidate].index >= 0 && hundredths >= 1 &&
        result.close.size() < 3) {
      result.close.push_back({Candidates()[distinct[i].candidate].index, hundredths / 100.0});
    }
  };
  // Clearly ahead: more likely than all the others together, and text at all: real text
  // costs 3 to 15 bits a non-ASCII byte (ideographs the least, Latin letters among ASCII
  // ones the most), random bytes about 20.
  constexpr std::int64_t kMostBitsPerByte = 17;
  const Candidate& best = Candidates()[distinct.front().candidate];
  const bool textAtAll = distinct.front().cost - distinct.front().letters <=
                         kMostBitsPerByte * kBit *
                             static_cast<std::int64_t>(std::max<std::uint64_t>(pairs.nonAscii, 1));
  const bool clear = weights.front() * 2 >= total && textAtAll;
  for (std::size_t i = clear ? 1 : 0; i < distinct.size(); ++i)
    addClose(i);
  if (!clear) return result;
  if (best.index < 0) {
    const double confidence = result.confidence;
    lacking(best.lacking);
    result.confidence = confidence;
    return result;
  }
  result.rule = DetectionRule::kScored;
  result.index = best.index;
  return result;
}

// "; close: Windows CE 0.08, Central European ISO-8859-2 0.05" when the detection is not
// clear, else nothing.
std::string CloseOnes(const CharsetDetection& detection, const char* lead) {
  if (detection.rule == DetectionRule::kScored && detection.confidence >= 0.895) return {};
  std::string out;
  for (const CloseCandidate& close : detection.close) {
    out += (out.empty() ? lead : ", ") + std::string(CatalogueNameOf(close.index)) + " " +
           FormatConfidence(close.confidence);
  }
  return out;
}

}  // namespace

CharsetDetection DetectCharset(const DetectionInput& input, PlatformHint hint,
                               unsigned long long asciiBefore) {
  return Detect(input, hint, asciiBefore);
}

bool HeadLeavesDetectionOpen(std::span<const std::uint8_t> head) {
  return cvhostside::AsciiLength(head.data(), head.size()) == head.size() &&
         WideFormOf(head) == WideForm::kNone;
}

CharsetDetection DetectCharset(std::span<const std::uint8_t> bytes, PlatformHint hint) {
  DetectionInput input;
  input.size = bytes.size();
  input.name = "the text";
  input.readAt = [bytes](unsigned long long at, std::uint8_t* buffer, std::size_t count) {
    if (at >= bytes.size()) return std::size_t{0};
    const std::size_t n = std::min<std::size_t>(count, bytes.size() - static_cast<std::size_t>(at));
    std::memcpy(buffer, bytes.data() + at, n);
    return n;
  };
  return Detect(input, hint, 0);
}

std::string DescribeDetection(const CharsetDetection& detection) {
  const std::string name = CatalogueNameOf(detection.index);
  switch (detection.rule) {
    case DetectionRule::kEmpty:
      return name + " (empty)";
    case DetectionRule::kByteOrderMark:
      return name + (detection.index == plaintext::kCharacterSetUtf8 ? " (byte-order mark)"
                     : detection.bigEndian ? " big-endian (byte-order mark)"
                                           : " little-endian (byte-order mark)");
    case DetectionRule::kUtf8:
      return name + " (well-formed UTF-8)";
    case DetectionRule::kUtf16:
      return name + (detection.bigEndian ? " big-endian" : " little-endian") +
             " (detected by its zero bytes)";
    case DetectionRule::kAscii:
      return name + " (only ASCII)";
    case DetectionRule::kScored:
      return name + " (detected, " + FormatConfidence(detection.confidence) +
             CloseOnes(detection, "; close: ") + ")";
    case DetectionRule::kLacking:
      return name + " (looks like " + detection.lacking + ", which the reader cannot import)";
    case DetectionRule::kUndecided:
      return name + " (no character set clearly ahead" + CloseOnes(detection, ": ") + ")";
  }
  return name;
}

std::vector<DetectionCandidate> DetectionCandidates() {
  std::vector<DetectionCandidate> out;
  for (const Candidate& candidate : Candidates()) {
    const bool decodable = candidate.index == plaintext::kCharacterSetUtf8 ? true
                           : MultiByte(candidate) ? MultiByteTableOf(candidate) != nullptr
                                                  : SingleByteTableOf(candidate) != nullptr;
    out.push_back(
        {candidate.index >= 0 ? CatalogueNameOf(candidate.index) : candidate.lacking, decodable});
  }
  return out;
}

}  // namespace cvhost
