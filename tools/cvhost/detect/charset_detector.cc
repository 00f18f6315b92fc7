#include "tools/cvhost/detect/charset_detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/import_options.h"
#include "options/catalogue_names.h"
#include "tools/cvhost/decode/byte_table.h"
#include "tools/cvhost/decode/system_converters.h"
#include "tools/cvhost/decode/text_decoder.h"
#include "tools/cvhost/detect/charset_model.h"
#include "tools/cvhost/output_sink.h"
#include "tools/cvhost/utf8_hint.h"

namespace cvhost {

std::span<const std::uint8_t> DetectionSample::Window(std::size_t i) const {
  const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
  return {bytes.data() + starts[i], end - starts[i]};
}

DetectionSample ReadDetectionSample(
    unsigned long long size,
    const std::function<std::size_t(unsigned long long, std::uint8_t*, std::size_t)>& readAt) {
  DetectionSample sample;
  sample.inputSize = size;
  // The first window and three more spread evenly over the rest, the last ending at the
  // input's end, each at an even offset (UTF-16 stays aligned) and none overlapping the one
  // before it: an input of up to four windows is read whole.
  const unsigned long long window = kDetectionWindow;
  std::vector<std::pair<unsigned long long, unsigned long long>> spans{{0, std::min(window, size)}};
  if (size > window) {
    for (int k = 1; k < kDetectionWindows; ++k) {
      const unsigned long long spread = (size - window) * static_cast<unsigned long long>(k) /
                                        static_cast<unsigned long long>(kDetectionWindows - 1);
      const unsigned long long at = std::max(spread & ~1ull, spans.back().second);
      const unsigned long long end = std::min(at + window, size);
      if (end > at) spans.emplace_back(at, end);
    }
  }
  unsigned long long read = 0;
  for (const auto& [at, end] : spans) {
    const std::size_t want = static_cast<std::size_t>(end - at);
    const std::size_t start = sample.bytes.size();
    sample.bytes.resize(start + want);
    std::size_t got = 0;
    while (got < want) {
      const std::size_t n = readAt(at + got, sample.bytes.data() + start + got, want - got);
      if (n == 0) break;
      got += n;
    }
    sample.bytes.resize(start + got);
    if (got == 0) break;
    sample.starts.push_back(start);
    read += got;
    if (got < want) break;
  }
  if (sample.starts.empty()) sample.starts.push_back(0);
  sample.whole = read == size;
  return sample;
}

DetectionSample SampleOf(std::span<const std::uint8_t> bytes) {
  DetectionSample sample;
  sample.bytes.assign(bytes.begin(), bytes.end());
  sample.starts.push_back(0);
  sample.inputSize = bytes.size();
  sample.whole = true;
  return sample;
}

const char* CatalogueNameOf(int index) {
  return plaintext::kCatalogue[index].names[0].name;
}

namespace {

using detect::CharsetModel;
using detect::LanguageGroup;

// Costs are in eighths of a bit.
constexpr int kBit = 8;

enum class SetKind { kWindows, kIso, kMacintosh, kDos, kOther, kLacking };

struct Candidate {
  int index;            // catalogue index; -1 for a set the catalogue lacks
  const char* lacking;  // its name then
  SetKind kind;
  const char* groups[3];                      // the language groups its text is scored with
  int prior;                                  // in eighths of a bit, before the platform's part
  plaintext::TextConversion conversion = {};  // of a set the catalogue lacks
  bool multiByte = false;                     // of a set the catalogue lacks
};

// The catalogue's sets that detection chooses among, one of each decoding (the others with
// the same table give the same text: Windows EE, Croatian and Romanian are Windows CE's code
// page 1250, Windows Icelandic is ANSI's, Macintosh Ukrainian is Macintosh Cyrillic's, Central
// European CP852 is Dos Latin 2's, the two other Shift-JIS entries ShiftJis's), and sets the
// catalogue lacks that text is often in. A smaller prior wins between candidates that give the
// same text.
const std::vector<Candidate>& Candidates() {
  using plaintext::TextConversion;
  static const std::vector<Candidate> candidates = {
      {0, nullptr, SetKind::kWindows, {"western"}, 0},
      {11, nullptr, SetKind::kWindows, {"central"}, 8},
      {16, nullptr, SetKind::kWindows, {"cyrillic"}, 0},
      {18, nullptr, SetKind::kWindows, {"greek"}, 0},
      {12, nullptr, SetKind::kWindows, {"turkish"}, 8},
      {19, nullptr, SetKind::kWindows, {"baltic"}, 8},
      {42, nullptr, SetKind::kWindows, {"arabic"}, 0},
      {43, nullptr, SetKind::kWindows, {"hebrew"}, 0},
      {35, nullptr, SetKind::kIso, {"central"}, 16},
      {36, nullptr, SetKind::kIso, {"cyrillic"}, 24},
      {37, nullptr, SetKind::kIso, {"greek"}, 16},
      {38, nullptr, SetKind::kIso, {"turkish"}, 16},
      {44, nullptr, SetKind::kIso, {"arabic"}, 16},
      {30, nullptr, SetKind::kOther, {"cyrillic"}, 8},
      {31, nullptr, SetKind::kOther, {"cyrillic"}, 16},
      {23, nullptr, SetKind::kMacintosh, {"western"}, 0},
      {10, nullptr, SetKind::kMacintosh, {"central", "baltic"}, 0},
      {13, nullptr, SetKind::kMacintosh, {"turkish"}, 8},
      {14, nullptr, SetKind::kMacintosh, {"cyrillic"}, 0},
      {15, nullptr, SetKind::kMacintosh, {"greek"}, 0},
      {24, nullptr, SetKind::kMacintosh, {"central"}, 16},
      {26, nullptr, SetKind::kMacintosh, {"western"}, 16},
      {28, nullptr, SetKind::kMacintosh, {"central"}, 16},
      {40, nullptr, SetKind::kMacintosh, {"arabic"}, 8},
      {41, nullptr, SetKind::kMacintosh, {"hebrew"}, 8},
      {22, nullptr, SetKind::kDos, {"central"}, 8},
      {34, nullptr, SetKind::kDos, {"cyrillic"}, 8},
      {45, nullptr, SetKind::kDos, {"arabic"}, 8},
      {3, nullptr, SetKind::kOther, {"japanese"}, 0},
      {6, nullptr, SetKind::kOther, {"japanese"}, 2},
      // GB18030 reads all GB2312 text as GB2312 does, and the GBK characters that the part
      // scored may lack too: it wins the ties.
      {7, nullptr, SetKind::kOther, {"chinese-simplified"}, 8},
      {8, nullptr, SetKind::kOther, {"chinese-simplified", "chinese-traditional"}, 0},
      {9, nullptr, SetKind::kOther, {"chinese-traditional"}, 0},
      {21, nullptr, SetKind::kOther, {"korean"}, 0},
      {-1,
       "EUC-JP",
       SetKind::kLacking,
       {"japanese"},
       0,
       {.iconv = "EUC-JP", .icu = "EUC-JP", .windowsCodePage = 20932},
       true},
      {-1,
       "CP866",
       SetKind::kLacking,
       {"cyrillic"},
       0,
       {.iconv = "CP866", .icu = "ibm-866", .windowsCodePage = 866}},
      {-1,
       "TIS-620",
       SetKind::kLacking,
       {"thai"},
       0,
       {.iconv = "TIS-620", .icu = "TIS-620", .windowsCodePage = 874}},
      {-1,
       "CP850",
       SetKind::kLacking,
       {"western"},
       0,
       {.iconv = "CP850", .icu = "ibm-850", .windowsCodePage = 850}},
  };
  return candidates;
}

// A candidate's prior in eighths of a bit: its own, and the platform's part (a Macintosh set
// is less likely on a PC and the other way round; a set the catalogue lacks is named only when
// clearly ahead of every catalogue set).
int PriorOf(const Candidate& candidate, PlatformHint hint) {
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
  return plaintext::kCatalogue[candidate.index].form != plaintext::CodePageForm::kSingleByte;
}

const plaintext::TextConversion& ConversionOf(const Candidate& candidate) {
  return candidate.index < 0 ? candidate.conversion
                             : plaintext::kCatalogue[candidate.index].conversion;
}

// What each byte of a single-byte candidate decodes to, as the text output decodes it; a byte
// that stands for nothing, or for a C1 control, is undefined (0). Made once per process.
struct ByteCodes {
  bool known = false;  // a converter has the table
  std::array<std::uint32_t, 256> codePoints{};
  std::array<std::uint32_t, 256> packed{};  // as scoring sees them (Packed)
};

std::uint32_t Packed(const CharsetModel& model, std::uint32_t codePoint);

const ByteCodes& CodesOf(std::size_t candidate) {
  static std::mutex lock;
  static std::map<std::size_t, ByteCodes> made;
  std::lock_guard<std::mutex> hold(lock);
  auto found = made.find(candidate);
  if (found != made.end()) return found->second;
  ByteCodes& codes = made[candidate];
  ByteEntries entries;
  if (FillByteTable(ConversionOf(Candidates()[candidate]), entries)) {
    codes.known = true;
    for (unsigned b = 0; b < 256; ++b) {
      const ByteEntry& entry = entries[b];
      std::uint32_t cp = entry.count >= 1 ? entry.codePoints[0] : 0xFFFD;
      if (cp == 0xFFFD || (cp >= 0x80 && cp < 0xA0)) cp = 0;
      codes.codePoints[b] = cp;
      codes.packed[b] = Packed(CharsetModel::BuiltIn(), b < 0x80 ? b : cp);
    }
  }
  return codes;
}

// The multi-byte candidates decode at most this much of the sample: plenty of characters for
// ideographic text, and a bound on what the slower converters cost.
constexpr std::size_t kMultiByteBudget = 16 * 1024;
constexpr std::size_t kMultiBytePiece = 4 * 1024;

// One candidate's result.
struct Scored {
  std::size_t candidate;
  double cost;         // in eighths of a bit for the sample's non-ASCII bytes, prior included
  std::uint64_t text;  // a digest of its text, equal for candidates that give the same text
  double letters = 0;  // the part of `cost` that its ASCII letters make
};

// Transitions into and out of non-ASCII characters, counted over the sample with every ASCII
// byte but a letter a space: what every single-byte candidate's score is made from.
struct BytePairs {
  // The counts of every pair of byte classes; kept between detections, and only the pairs
  // counted cleared after each.
  std::vector<std::uint32_t>& counts = Scratch();
  std::vector<std::uint16_t> used;  // the pairs counted, each once
  std::array<std::uint64_t, 256> bytes{};
  std::uint64_t nonAscii = 0;
  std::uint64_t asciiLetters = 0;

  static std::vector<std::uint32_t>& Scratch() {
    thread_local std::vector<std::uint32_t> scratch(65536);
    return scratch;
  }
  ~BytePairs() {
    for (std::uint16_t key : used)
      counts[key] = 0;
  }
  BytePairs(const BytePairs&) = delete;
  BytePairs& operator=(const BytePairs&) = delete;

  explicit BytePairs(const DetectionSample& sample) {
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

double Share(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0 : static_cast<double>(part) / static_cast<double>(whole);
}

// More than this share of undefined sequences drops a candidate.
constexpr double kUndefinedLimit = 0.02;
// What an undefined sequence costs a candidate that keeps within the limit.
constexpr int kUndefinedCost = 24 * kBit;
// A capital after a small letter, next to a non-ASCII character: rare in text, common where
// the wrong set turns a small letter into a capital.
constexpr int kCapitalAfterSmall = 6 * kBit;
// How much of an ASCII letter's cost in a group counts: the letters of a text are not
// independent evidence of its language, but a text of mostly ASCII letters is seldom in a
// group that has few.
constexpr int kAsciiLetterShare = 16;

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

// What `second` costs after `first` (packed) in `group`.
int TransitionCost(const LanguageGroup& group, std::uint32_t first, std::uint32_t second) {
  if (second & kUndefined) return kUndefinedCost;
  int cost = group.Cost(first & kSymbolBits, second & kSymbolBits);
  if ((first & kSmall) && (second & kCapital)) cost += kCapitalAfterSmall;
  return cost;
}

// A candidate whose cost passes `bound` is given up: it cannot come close to the best.
std::optional<Scored> ScoreSingleByte(std::size_t index, const BytePairs& pairs,
                                      const CharsetModel& model, PlatformHint hint, double bound) {
  const Candidate& candidate = Candidates()[index];
  const ByteCodes& codes = CodesOf(index);
  if (!codes.known) return std::nullopt;
  std::uint64_t undefined = 0;
  std::uint64_t digest = 1469598103934665603ull;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    if (pairs.bytes[b] == 0) continue;
    if (codes.codePoints[b] == 0) undefined += pairs.bytes[b];
    digest = (digest ^ (b << 24 | codes.codePoints[b])) * 1099511628211ull;
  }
  if (Share(undefined, pairs.nonAscii) > kUndefinedLimit) return std::nullopt;
  const std::array<std::uint32_t, 256>& packed = codes.packed;
  double best = -1;
  double bestLetters = 0;
  for (const char* name : candidate.groups) {
    if (name == nullptr) break;
    const LanguageGroup* group = model.Group(name);
    if (group == nullptr) continue;
    const std::uint64_t letters =
        pairs.asciiLetters * static_cast<std::uint64_t>(group->asciiLetter) / kAsciiLetterShare;
    const double limit = bound - PriorOf(candidate, hint);
    std::uint64_t cost = letters;
    bool given = false;
    for (std::size_t i = 0; i < pairs.used.size() && !given; ++i) {
      const std::uint16_t key = pairs.used[i];
      cost += std::uint64_t{pairs.counts[key]} * static_cast<std::uint64_t>(TransitionCost(
                                                     *group, packed[key >> 8], packed[key & 0xFF]));
      given = i % 64 == 63 && static_cast<double>(cost) > limit;
    }
    if (given || static_cast<double>(cost) > limit) continue;
    if (best < 0 || static_cast<double>(cost) < best) {
      best = static_cast<double>(cost);
      bestLetters = static_cast<double>(letters);
    }
  }
  if (best < 0) return std::nullopt;
  return Scored{index, best + PriorOf(candidate, hint), digest, bestLetters};
}

// What the non-ASCII characters of a single-byte candidate cost on their own, in the best of
// its groups: an estimate of its score, for the order of scoring.
double CharacterCost(std::size_t index, const BytePairs& pairs, const CharsetModel& model) {
  const ByteCodes& codes = CodesOf(index);
  if (!codes.known) return std::numeric_limits<double>::infinity();
  double best = std::numeric_limits<double>::infinity();
  for (const char* name : Candidates()[index].groups) {
    if (name == nullptr) break;
    const LanguageGroup* group = model.Group(name);
    if (group == nullptr) continue;
    double cost = 0;
    for (unsigned b = 0x80; b < 0x100; ++b) {
      if (pairs.bytes[b] == 0) continue;
      const std::uint32_t packed = codes.packed[b];
      const int own = (packed & kUndefined) ? -1 : group->characters.Find(packed & kSymbolBits);
      cost += static_cast<double>(pairs.bytes[b]) * (own < 0 ? group->lacking : own);
    }
    best = std::min(best, cost);
  }
  return best;
}

// The decoder of a multi-byte candidate, made once per process and used again for each text
// after its Finish (which ends a text and leaves it as new); null where no converter has it.
TextDecoder* DecoderOf(std::size_t candidate) {
  static std::mutex lock;
  static std::map<std::size_t, std::unique_ptr<TextDecoder>> made;
  std::lock_guard<std::mutex> hold(lock);
  auto found = made.find(candidate);
  if (found != made.end()) return found->second.get();
  std::unique_ptr<TextDecoder>& decoder = made[candidate];
  const Candidate& chosen = Candidates()[candidate];
  // A code page of the multi-byte form, whose decoders take the candidate's conversion.
  const int codePage = chosen.index >= 0 ? plaintext::kCatalogue[chosen.index].codePage : 31;
  try {
    decoder = MakeTextDecoder(2, codePage, &ConversionOf(chosen));
  } catch (const std::exception&) {
    decoder.reset();
  }
  return decoder.get();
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

std::optional<Scored> ScoreMultiByte(std::size_t index, const DetectionSample& sample,
                                     std::uint64_t sampleNonAscii, const CharsetModel& model,
                                     PlatformHint hint) {
  const Candidate& candidate = Candidates()[index];
  TextDecoder* decoder = DecoderOf(index);
  if (decoder == nullptr) return std::nullopt;  // no converter here
  std::string decoded;
  std::uint64_t nonAscii = 0;
  std::uint64_t undefined = 0;
  std::size_t budget = kMultiByteBudget;
  {
    for (std::size_t w = 0; w < sample.Windows() && budget > 0; ++w) {
      std::span<const std::uint8_t> window = sample.Window(w);
      window = window.first(std::min(window.size(), budget));
      budget -= window.size();
      std::string part;
      OutputSink sink(part);
      Utf8Output out(sink, LineEnds::kLf);
      const unsigned long long before = decoder->Replacements().value_or(0);
      bool hopeless = false;
      for (std::size_t at = 0; at < window.size() && !hopeless; at += kMultiBytePiece) {
        const std::size_t piece = std::min(kMultiBytePiece, window.size() - at);
        decoder->Decode(window.data() + at, piece, out);
        for (std::size_t k = at; k < at + piece; ++k)
          nonAscii += window[k] >> 7;
        hopeless = decoder->Replacements().value_or(0) - before > 8 + nonAscii / 50;
      }
      // Any window but the input's last may end inside a character, and a later one may
      // begin inside one: a replacement at each such edge is no fault of the text.
      const bool last = w + 1 == sample.Windows() && sample.whole;
      decoder->Finish(out);
      if (hopeless) return std::nullopt;
      const unsigned long long edges = (w > 0 ? 1 : 0) + (last ? 0 : 1);
      const unsigned long long found = decoder->Replacements().value_or(0) - before;
      undefined += found > edges ? found - edges : 0;
      sink.Finish();
      decoded += part;
      decoded += '\n';
    }
  }
  if (nonAscii == 0 || Share(undefined, nonAscii) > kUndefinedLimit) return std::nullopt;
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
  double best = -1;
  double bestLetters = 0;
  for (const char* name : candidate.groups) {
    if (name == nullptr) break;
    const LanguageGroup* group = model.Group(name);
    if (group == nullptr) continue;
    std::uint64_t cost = 0;
    std::uint32_t previous = ' ';
    for (std::uint32_t character : characters) {
      if ((character & kSymbolBits) >= 0x80 || (previous & kSymbolBits) >= 0x80 ||
          (character & kUndefined)) {
        cost += static_cast<std::uint64_t>(TransitionCost(*group, previous, character));
      }
      previous = character;
    }
    const std::uint64_t letterCost =
        letters * static_cast<std::uint64_t>(group->asciiLetter) / kAsciiLetterShare;
    cost += letterCost;
    if (best < 0 || static_cast<double>(cost) < best) {
      best = static_cast<double>(cost);
      bestLetters = static_cast<double>(letterCost);
    }
  }
  if (best < 0) return std::nullopt;
  // As if the whole sample had been decoded.
  const double scale = static_cast<double>(sampleNonAscii) / static_cast<double>(nonAscii);
  return Scored{index, best * scale + PriorOf(candidate, hint), digest, bestLetters * scale};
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

bool IsAscii(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

// Whether every window is well-formed UTF-8 (a window after the first may begin inside a
// sequence, and any may end inside one: a file cut short is still UTF-8).
bool WellFormedUtf8(const DetectionSample& sample) {
  for (std::size_t w = 0; w < sample.Windows(); ++w) {
    std::span<const std::uint8_t> window = sample.Window(w);
    std::size_t skip = 0;
    if (w > 0) {
      while (skip < 3 && skip < window.size() && (window[skip] & 0xC0) == 0x80)
        ++skip;
    }
    window = window.subspan(skip);
    if (IsAscii(window)) continue;
    if (!LooksLikeUtf8(
            std::string_view(reinterpret_cast<const char*>(window.data()), window.size()), false)) {
      return false;
    }
  }
  return true;
}

}  // namespace

CharsetDetection DetectCharset(const DetectionSample& sample, PlatformHint hint) {
  CharsetDetection result;
  result.whole = sample.whole;
  const std::span<const std::uint8_t> first = sample.Window(0);
  if (first.empty()) return result;
  auto starts = [&first](std::initializer_list<std::uint8_t> mark) {
    return first.size() >= mark.size() && std::equal(mark.begin(), mark.end(), first.begin());
  };
  auto lacking = [&result](const char* name) {
    result.rule = DetectionRule::kLacking;
    result.lacking = name;
    return result;
  };
  if (starts({0xFF, 0xFE, 0, 0}) || starts({0, 0, 0xFE, 0xFF})) return lacking("UTF-32");
  if (starts({0xEF, 0xBB, 0xBF}) || starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
    result.rule = DetectionRule::kByteOrderMark;
    result.index = first[0] == 0xEF ? plaintext::kCharacterSetUtf8 : plaintext::kCharacterSetUtf16;
    result.bigEndian = first[0] == 0xFE;
    return result;
  }
  switch (WideFormOf(first)) {
    case WideForm::kUtf32Le:
    case WideForm::kUtf32Be:
      return lacking("UTF-32");
    case WideForm::kUtf16Le:
    case WideForm::kUtf16Be:
      result.rule = DetectionRule::kUtf16;
      result.index = plaintext::kCharacterSetUtf16;
      result.bigEndian = WideFormOf(first) == WideForm::kUtf16Be;
      return result;
    case WideForm::kNone:
      break;
  }
  if (IsAscii(sample.bytes)) {
    if (LooksLikeIso2022Jp(sample.bytes)) return lacking("ISO-2022-JP");
    result.rule = DetectionRule::kAscii;
    result.index = 20;
    return result;
  }
  if (WellFormedUtf8(sample)) {
    result.rule = DetectionRule::kUtf8;
    result.index = plaintext::kCharacterSetUtf8;
    return result;
  }

  const CharsetModel& model = CharsetModel::BuiltIn();
  const BytePairs pairs(sample);
  std::vector<Scored> scored;
  // The multi-byte candidates first, then the single-byte ones by what their characters
  // alone cost, so that the best is met early and the far worse are given up half scored.
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t i = 0; i < Candidates().size(); ++i)
    order.emplace_back(MultiByte(Candidates()[i]) ? -1 : CharacterCost(i, pairs, model), i);
  std::stable_sort(order.begin(), order.end());
  // Beyond this many bits behind the best, a candidate's share is nil.
  constexpr double kHopeless = 100 * kBit;
  double bestCost = std::numeric_limits<double>::infinity();
  for (const auto& [estimate, i] : order) {
    std::optional<Scored> one = MultiByte(Candidates()[i])
                                    ? ScoreMultiByte(i, sample, pairs.nonAscii, model, hint)
                                    : ScoreSingleByte(i, pairs, model, hint, bestCost + kHopeless);
    if (!one) continue;
    scored.push_back(*one);
    bestCost = std::min(bestCost, one->cost);
  }
  result.rule = DetectionRule::kUndecided;
  result.index = plaintext::kCharacterSetAnsi;
  if (scored.empty()) return result;
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.cost < b.cost; });
  // One per text: the best of the candidates that give it.
  std::vector<Scored> distinct;
  for (const Scored& one : scored) {
    if (std::none_of(distinct.begin(), distinct.end(),
                     [&one](const Scored& kept) { return kept.text == one.text; })) {
      distinct.push_back(one);
    }
  }
  // How likely each text is, from the differences of the costs; the model's pairs overlap,
  // so a bit of cost counts for less than a bit of evidence.
  constexpr double kEvidence = 0.25;
  std::vector<double> weights;
  double total = 0;
  for (const Scored& one : distinct) {
    const double bits = (one.cost - distinct.front().cost) / kBit;
    weights.push_back(std::exp2(-kEvidence * bits));
    total += weights.back();
  }
  result.confidence = weights.front() / total;
  // The others that came close (and the best itself when none is clearly ahead).
  auto addClose = [&](std::size_t i) {
    const double confidence = weights[i] / total;
    if (Candidates()[distinct[i].candidate].index >= 0 && confidence >= 0.01 &&
        result.close.size() < 3) {
      result.close.push_back({Candidates()[distinct[i].candidate].index, confidence});
    }
  };
  // Clearly ahead: more likely than all the others together, and text at all: real text
  // costs 3 to 15 bits a non-ASCII byte (ideographs the least, Latin letters among ASCII
  // ones the most), random bytes about 20.
  constexpr double kClear = 0.5;
  constexpr double kMostBitsPerByte = 17;
  const Candidate& best = Candidates()[distinct.front().candidate];
  const double bitsPerByte = (distinct.front().cost - distinct.front().letters) / kBit /
                             static_cast<double>(std::max<std::uint64_t>(pairs.nonAscii, 1));
  const bool clear = result.confidence >= kClear && bitsPerByte <= kMostBitsPerByte;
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

namespace {

// "; close: Windows CE 0.08, Central European ISO-8859-2 0.05" when the detection is not
// clear, else nothing.
std::string CloseOnes(const CharsetDetection& detection, const char* lead) {
  if (detection.rule == DetectionRule::kScored && detection.confidence >= 0.9) return {};
  std::string out;
  for (const CloseCandidate& close : detection.close) {
    char confidence[16];
    std::snprintf(confidence, sizeof confidence, " %.2f", close.confidence);
    out += (out.empty() ? lead : ", ") + std::string(CatalogueNameOf(close.index)) + confidence;
  }
  return out;
}

}  // namespace

std::string DescribeDetection(const CharsetDetection& detection) {
  const std::string name = CatalogueNameOf(detection.index);
  char confidence[16];
  std::snprintf(confidence, sizeof confidence, "%.2f", detection.confidence);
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
      return name + (detection.whole ? " (only ASCII)" : " (only ASCII in the part read)");
    case DetectionRule::kScored:
      return name + " (detected, " + confidence + CloseOnes(detection, "; close: ") + ")";
    case DetectionRule::kLacking:
      return name + " (looks like " + detection.lacking + ", which the reader cannot import)";
    case DetectionRule::kUndecided:
      return name + " (no character set clearly ahead" + CloseOnes(detection, ": ") + ")";
  }
  return name;
}

}  // namespace cvhost
