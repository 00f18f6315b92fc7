// The reference normaliser: four separate passes over vectors, written for clarity only.
#include "hostside/reference/reference_normalizer.h"

#include <cstddef>
#include <initializer_list>
#include <optional>

namespace cvhostside::reference {
namespace {

constexpr unsigned kTab = 9;
constexpr unsigned kLf = 10;
constexpr unsigned kCr = 13;
constexpr unsigned kSpace = 32;

// NUL and 28 are left out, so the filter keeps them under any mask. The upper bound of 31 also
// keeps the shift of 1u by u valid where callers test the mask after this.
bool IsControl(unsigned u) {
  return u >= 1 && u <= 31 && u != 28;
}

template <typename Unit>
std::vector<Unit> FilterControls(const std::vector<Unit>& in, const NormalizeOptions& options) {
  std::vector<Unit> out;
  for (const Unit u : in) {
    // A control stays when its bit is set in the mask: 0x2600 has bits 9, 10 and 13, which keeps
    // tab, LF and CR.
    if (IsControl(u) && (options.textControlMask & (1u << u)) == 0) continue;
    if constexpr (sizeof(Unit) == 2) {
      // The separators are replaced after the mask test, so the LF made here stays even when the
      // mask drops LF itself. With mask 0x2200 a plain LF vanishes, while U+2028 becomes an LF and
      // then a CR in the next pass.
      if (u == 0x2028) {
        out.push_back(kLf);
        continue;
      }
      if (u == 0x2029) {
        out.push_back(kCr);
        continue;
      }
    }
    out.push_back(u);
  }
  return out;
}

// Leaves CR as the sole line end. It looks back at the input, not the output: in CR LF LF the
// second LF follows an LF and becomes a CR of its own, giving CR CR. Looking at the output would
// swallow it.
template <typename Unit>
std::vector<Unit> UnifyLineEnds(const std::vector<Unit>& in) {
  std::vector<Unit> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != kLf) {
      out.push_back(in[i]);
    } else if (i > 0 && in[i - 1] == kCr) {
      // CR LF: the LF goes.
    } else {
      out.push_back(kCr);
    }
  }
  return out;
}

// Works on whole runs of CR, so LFs must already be gone. With both options on, "a CR b CR CR CR
// c" becomes "a", a space, "b CR c": a lone return counts as a line end, a longer run as a
// paragraph end.
template <typename Unit>
std::vector<Unit> RemoveExtraReturns(const std::vector<Unit>& in, const NormalizeOptions& options) {
  std::vector<Unit> out;
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] != kCr) {
      out.push_back(in[i]);
      ++i;
      continue;
    }
    std::size_t run = 0;
    while (i < in.size() && in[i] == kCr) {
      ++run;
      ++i;
    }
    if (run == 1) {
      out.push_back(options.removeLineEndReturns ? kSpace : kCr);
    } else if (options.removeParagraphReturns) {
      out.push_back(kCr);
    } else {
      // Without paragraph removal a longer run keeps its full length, even when lone returns turn
      // into spaces.
      out.insert(out.end(), run, static_cast<Unit>(kCr));
    }
  }
  return out;
}

// Replaces each run of at least the threshold of spaces with one tab. Units are copied as they
// come, and a run that proves long enough is taken back off the end of the output.
template <typename Unit>
std::vector<Unit> SpacesToTab(const std::vector<Unit>& in, const NormalizeOptions& options) {
  // Counts below 1 act as 1. A threshold of 0 would let replaceRun add a tab where there is no run
  // at all.
  const long threshold = options.spacesToTabCount < 1 ? 1 : options.spacesToTabCount;
  std::vector<Unit> out;
  // Two counters are needed because a full-width space is one space but two units: space, 0x81
  // 0x40, space has a count of 3 and a length of 4. With a threshold of 3, four units go and one
  // tab comes.
  long spaceCount = 0;
  std::size_t runLength = 0;
  std::optional<Unit> before;
  // Relies on the run being the last runLength units of the output, so it must be called before
  // the unit that ends the run is pushed.
  const auto replaceRun = [&] {
    if (spaceCount >= threshold) {
      out.resize(out.size() - runLength);
      out.push_back(kTab);
    }
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Unit u = in[i];
    // At the end of the text this is empty and compares unequal to 0x40, so a final 0x81 is an
    // ordinary unit that ends the run.
    const std::optional<Unit> next =
        i + 1 < in.size() ? std::optional<Unit>(in[i + 1]) : std::nullopt;
    if (options.shiftJisSpaces && u == 0x81 && next == Unit{0x40}) {
      spaceCount += 1;
      runLength += 2;
    } else if (options.shiftJisSpaces && before == Unit{0x81} && u == 0x40) {
      // Second half of a full-width space: already counted.
    } else if (u == kSpace) {
      spaceCount += 1;
      runLength += 1;
    } else {
      replaceRun();
      spaceCount = 0;
      runLength = 0;
    }
    // Both halves of a full-width space are pushed, each in its own turn; the first half has
    // already added 2 to runLength.
    out.push_back(u);
    before = u;
  }
  // A run that reaches the end of the text has no unit after it to trigger the replacement.
  replaceRun();
  return out;
}

// The order of the passes matters. Filtering first lets CR, a dropped control and LF meet as one
// line end. Removing returns before making tabs lets a return that became a space join its
// neighbours: space, CR, space is a run of three by then.
template <typename Unit>
std::vector<Unit> Normalize(const std::vector<Unit>& text, const NormalizeOptions& options) {
  std::vector<Unit> result = UnifyLineEnds(FilterControls(text, options));
  if (options.removeLineEndReturns || options.removeParagraphReturns)
    result = RemoveExtraReturns(result, options);
  if (options.spacesToTab) result = SpacesToTab(result, options);
  return result;
}

// Gives exactly length units. Of 100 rolls, 10 repeat the unit before the last, 20 the last, 50
// take a special value, 10 any value and 10 a letter. While the text is too short to repeat from,
// a low roll falls through to a later branch.
template <typename Unit>
std::vector<Unit> Random(std::mt19937& random, std::size_t length) {
  static const std::vector<unsigned> kSpecial8 = {'\r', '\n', ' ',  '\t', 1,    0x0c,
                                                  0x1b, 0x1f, 0x81, 0x40, 0,    28,
                                                  'a',  0x7f, 0x80, 0x9f, 0xff, 0x0d};
  // Values such as 0x010d, 0x0d00, 0x0a0d and 0x4081 contain the bytes of a CR, an LF or a
  // full-width space without being one, which shows up code that compares bytes instead of units.
  static const std::vector<unsigned> kSpecial16 = {
      '\r', '\n',   ' ',    '\t',   1,      0x0c,   0x1b,   0x81,   0x40,   0,     28,
      'a',  0x2028, 0x2029, 0x3000, 0xffff, 0x010d, 0x0d00, 0x0a0d, 0x4081, 0xd800};
  const std::vector<unsigned>& special = sizeof(Unit) == 1 ? kSpecial8 : kSpecial16;
  std::uniform_int_distribution<unsigned> pick(0, 99);
  std::uniform_int_distribution<std::size_t> specialIndex(0, special.size() - 1);
  std::uniform_int_distribution<unsigned> any(0, sizeof(Unit) == 1 ? 0xff : 0xffff);
  std::vector<Unit> text;
  text.reserve(length);
  while (text.size() < length) {
    const unsigned roll = pick(random);
    if (roll < 10 && text.size() >= 2) {
      text.push_back(text[text.size() - 2]);  // CR LF CR LF, full-width spaces in a row
    } else if (roll < 30 && !text.empty()) {
      text.push_back(text.back());  // runs of CRs, spaces, LFs
    } else if (roll < 80) {
      text.push_back(static_cast<Unit>(special[specialIndex(random)]));
    } else if (roll < 90) {
      text.push_back(static_cast<Unit>(any(random)));
    } else {
      text.push_back(static_cast<Unit>('a' + roll % 26));
    }
  }
  return text;
}

// Appends a word and what follows it until length is reached. The last round is not cut, so the
// result can be longer than asked.
template <typename Unit>
std::vector<Unit> Document(std::mt19937& random, std::size_t length) {
  // Draws from 0 to n - 1. n must be at least 1, since 0 would wrap around to the largest unsigned
  // value.
  const auto below = [&](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random);
  };
  std::vector<Unit> text;
  const auto put = [&](std::initializer_list<unsigned> units) {
    for (const unsigned u : units)
      text.push_back(static_cast<Unit>(u));
  };
  while (text.size() < length) {
    // A word.
    const unsigned letters = 1 + below(9);
    const bool high = below(4) == 0;
    for (unsigned i = 0; i < letters; ++i) {
      if (high && sizeof(Unit) == 1) {
        // Lead bytes run from 0x81 to 0x9f and trail bytes from 0x40 to 0xfb, so a word can itself
        // contain the full-width space 0x81 0x40. A braced list is evaluated left to right, which
        // fixes the order of the two draws.
        put({0x81 + below(0x1f), 0x40 + below(0xbc)});  // lead and trail bytes
      } else if (high) {
        put({0x4e00 + below(0x5000)});
      } else {
        put({'a' + below(26)});
      }
    }
    // What follows it.
    const unsigned roll = below(100);
    // Out of 100 words, about 55 are followed by one space, 15 by a space run, 5 by full-width
    // spaces, 5 by a tab and 20 by line ends.
    if (roll < 55) {
      put({' '});
    } else if (roll < 70) {
      // Runs of 2 to 12 spaces lie on both sides of every tab count in NormalizerOptionSets that
      // is above 2, the largest being 8.
      text.insert(text.end(), 2 + below(11), static_cast<Unit>(' '));
    } else if (roll < 75) {
      for (unsigned i = 1 + below(4); i > 0; --i) {
        put({0x81, 0x40});
        if (below(3) == 0) put({' '});
      }
    } else if (roll < 80) {
      put({'\t'});
    } else {
      // Line ends, sometimes several, sometimes with trailing spaces first.
      if (below(4) == 0) text.insert(text.end(), 1 + below(6), static_cast<Unit>(' '));
      for (unsigned lines = below(5) == 0 ? 2 + below(3) : 1; lines > 0; --lines) {
        // The last two cases are separators that need 16-bit units, so 8-bit text draws from the
        // first five.
        switch (below(sizeof(Unit) == 2 ? 7 : 5)) {
          case 0:
          case 1:
            put({'\r', '\n'});
            break;
          case 2:
            put({'\n'});
            break;
          case 3:
            put({'\r'});
            break;
          case 4:
            // LF CR is no pair to the normaliser: it comes out as two returns, a paragraph end.
            put({'\n', '\r'});
            break;
          case 5:
            put({0x2028});
            break;
          default:
            // The filter turns U+2029 into a CR, so the LF after it must vanish as in CR LF.
            put({0x2029, '\n'});
            break;
        }
      }
    }
    // Now and then a unit that the filter drops or keeps.
    if (below(40) == 0) put({below(2) == 0 ? 0x0cu : 0x01u});
    // NUL and 28 survive every control mask, unlike the pair above.
    if (below(80) == 0) put({below(2) == 0 ? 0u : 28u});
  }
  return text;
}

// Builds paragraphs of one to six lines, each paragraph followed by one more line end that makes
// the blank line, then cuts the result to length.
template <typename Unit>
std::vector<Unit> Prose(std::mt19937& random, std::size_t length, ProseLineEnd lineEnd,
                        unsigned oddOneIn) {
  const auto below = [&](unsigned n) {
    return std::uniform_int_distribution<unsigned>(0, n - 1)(random);
  };
  std::vector<Unit> text;
  const auto put = [&](std::initializer_list<unsigned> units) {
    for (const unsigned u : units)
      text.push_back(static_cast<Unit>(u));
  };
  const auto endLine = [&](ProseLineEnd kind) {
    switch (kind) {
      case ProseLineEnd::kCrLf:
        put({'\r', '\n'});
        break;
      case ProseLineEnd::kLf:
        put({'\n'});
        break;
      case ProseLineEnd::kCr:
        put({'\r'});
        break;
    }
  };
  while (text.size() < length) {
    const unsigned lines = 1 + below(6);
    for (unsigned line = 0; line < lines; ++line) {
      if (line == 0) {
        const unsigned indent = below(4);
        if (indent == 1) text.insert(text.end(), 4, static_cast<Unit>(' '));
        if (indent == 2) text.insert(text.end(), 1 + below(9), static_cast<Unit>(' '));
        if (indent == 3 && below(2) == 0) put({'\t'});
      }
      // The test for 0 has to come first, as below(0) would wrap around.
      const bool odd = oddOneIn != 0 && below(oddOneIn) == 0;
      // The line ends with the first word that reaches this mark, 40 to 100 units on, so it may
      // overrun by part of a word.
      const std::size_t end = text.size() + 40 + below(61);
      const std::size_t oddAt = text.size() + below(61);
      for (bool first = true; text.size() < end; first = false) {
        if (!first) put({' '});
        const bool high = below(20) == 0;
        for (unsigned letters = 1 + below(9); letters > 0; --letters) {
          if (!high) {
            put({'a' + below(26)});
          } else if (sizeof(Unit) == 1) {
            // These pairs are the UTF-8 form of U+00E0 to U+00FF, the same letters that the 16-bit
            // branch writes as single units.
            put({0xc3, 0xa0 + below(0x20)});
          } else {
            put({0xe0 + below(0x20)});
          }
        }
        // Something odd goes in after each word that ends within this window of ten units. A
        // marked line can so get several, or none when it ends before the window or a long
        // two-byte word steps over it.
        if (odd && text.size() >= oddAt && text.size() < oddAt + 10) {
          switch (below(sizeof(Unit) == 2 ? 9 : 7)) {
            case 0:
              text.insert(text.end(), 2 + below(7), static_cast<Unit>(' '));
              break;
            case 1:
              put({'\t'});
              break;
            case 2:
              put({below(2) == 0 ? 0x0cu : 0x1bu});
              break;
            case 3:
              put({below(2) == 0 ? 0u : 28u});
              break;
            case 4:
              put({0x81, 0x40});
              break;
            case 5:
              // The cast needs below(3) to match the three enumerators. The kind drawn may be the
              // line's own.
              endLine(static_cast<ProseLineEnd>(below(3)));
              break;
            case 6:
              put({'\n', '\r'});
              break;
            case 7:
              put({0x2028});
              break;
            default:
              put({0x2029});
              break;
          }
        }
      }
      if (odd && below(3) == 0) text.insert(text.end(), 1 + below(5), static_cast<Unit>(' '));
      endLine(lineEnd);
    }
    endLine(lineEnd);
  }
  // The loop has reached length by now, so this only shortens; the cut may fall inside a CR LF or
  // a two-byte character.
  text.resize(length);
  return text;
}

// Needs k to be no larger than the text. The parts are normalised apart, so only a line end across
// the cut is mended: three spaces on either side with a count of 4 stay spaces, though the whole
// text would give a tab.
template <typename Unit>
std::vector<Unit> NormalizeParted(const std::vector<Unit>& text, std::size_t k,
                                  const NormalizeOptions& options) {
  const std::vector<Unit> head(text.begin(), text.begin() + static_cast<long>(k));
  std::vector<Unit> tail(text.begin() + static_cast<long>(k), text.end());
  // Must agree with the test in FilterControls, since it decides which units count as neighbours
  // across the cut.
  const auto kept = [&](unsigned u) {
    return !IsControl(u) || (options.textControlMask & (1u << u)) != 0;
  };
  const auto filtered = [](unsigned u) {
    if (sizeof(Unit) == 2 && u == 0x2028) return kLf;
    if (sizeof(Unit) == 2 && u == 0x2029) return kCr;
    return u;
  };
  bool afterReturn = false;
  // Walks back over controls that the filter will drop to the last unit that stays. If nothing
  // stays, the second part is left as it is.
  for (std::size_t i = head.size(); i-- > 0;) {
    if (!kept(head[i])) continue;
    afterReturn = filtered(head[i]) == kCr;
    break;
  }
  for (std::size_t i = 0; afterReturn && i < tail.size(); ++i) {
    if (!kept(tail[i])) continue;
    // The LF goes before the second part is normalised. At its start it would have no CR before it
    // and become a return: CR LF parted at 1 would give two returns instead of one.
    if (filtered(tail[i]) == kLf) tail.erase(tail.begin() + static_cast<long>(i));
    break;
  }
  std::vector<Unit> joined = Normalize(head, options);
  const std::vector<Unit> rest = Normalize(tail, options);
  joined.insert(joined.end(), rest.begin(), rest.end());
  return joined;
}

}  // namespace

// Gives 192 sets: 3 masks, 4 pairs of return options and 2 Shift-JIS settings, each once as it
// stands and once for each of 7 tab counts.
std::vector<NormalizeOptions> NormalizerOptionSets() {
  std::vector<NormalizeOptions> sets;
  // The masks keep tab, LF and CR, then tab and CR without LF, then every control.
  for (const std::uint32_t mask : {0x2600u, 0x2200u, 0xffffffffu}) {
    for (int returns = 0; returns < 4; ++returns) {
      for (const bool shiftJis : {false, true}) {
        NormalizeOptions options;
        options.textControlMask = mask;
        options.removeLineEndReturns = (returns & 1) != 0;
        options.removeParagraphReturns = (returns & 2) != 0;
        options.shiftJisSpaces = shiftJis;
        sets.push_back(options);
        // Set after the first push, so the same object then serves all the counts with tabs
        // switched on.
        options.spacesToTab = true;
        for (const std::int32_t count : {-1, 0, 1, 2, 3, 4, 8}) {
          options.spacesToTabCount = count;
          sets.push_back(options);
        }
      }
    }
  }
  return sets;
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t length) {
  return Random<std::uint8_t>(random, length);
}

std::vector<std::uint16_t> RandomUnits(std::mt19937& random, std::size_t length) {
  return Random<std::uint16_t>(random, length);
}

// May return more than length units, as the last word and its line ends are kept whole.
std::vector<std::uint8_t> DocumentBytes(std::mt19937& random, std::size_t length) {
  return Document<std::uint8_t>(random, length);
}

std::vector<std::uint16_t> DocumentUnits(std::mt19937& random, std::size_t length) {
  return Document<std::uint16_t>(random, length);
}

std::vector<std::uint8_t> ProseBytes(std::mt19937& random, std::size_t length, ProseLineEnd lineEnd,
                                     unsigned oddOneIn) {
  return Prose<std::uint8_t>(random, length, lineEnd, oddOneIn);
}

std::vector<std::uint16_t> ProseUnits(std::mt19937& random, std::size_t length,
                                      ProseLineEnd lineEnd, unsigned oddOneIn) {
  return Prose<std::uint16_t>(random, length, lineEnd, oddOneIn);
}

std::vector<std::uint8_t> ReferenceNormalize(const std::vector<std::uint8_t>& text,
                                             const NormalizeOptions& options) {
  return Normalize(text, options);
}

std::vector<std::uint16_t> ReferenceNormalize(const std::vector<std::uint16_t>& text,
                                              const NormalizeOptions& options) {
  return Normalize(text, options);
}

std::vector<std::uint8_t> ReferenceNormalizeParted(const std::vector<std::uint8_t>& text,
                                                   std::size_t k, const NormalizeOptions& options) {
  return NormalizeParted(text, k, options);
}

std::vector<std::uint16_t> ReferenceNormalizeParted(const std::vector<std::uint16_t>& text,
                                                    std::size_t k,
                                                    const NormalizeOptions& options) {
  return NormalizeParted(text, k, options);
}

}  // namespace cvhostside::reference
