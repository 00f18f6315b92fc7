// The fuzz targets' shared pieces: module loading, settings, the import model and the checks.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "host/element.h"
#include "host/errors.h"
#include "host/preferences.h"
#include "host/reader.h"
#include "host/standin/control.h"
#include "host/standin/streams.h"
#include "host/strings.h"
#include "host/value.h"
#include "hostside/loaded_module.h"
#include "hostside/preference_access.h"
#include "hostside/reference/reference_characters.h"
#include "hostside/reference/reference_normalizer.h"
#include "options/catalogue.h"

namespace cvfuzz {
namespace {

// Turns fuzz bytes into an import's settings and body, then works out with reference code what
// that import must deliver. A target draws Settings with PickSettings, sets them in the offered
// list with Apply, and draws the body last, because PickBody takes all that is left of the input.
// CheckSlicing derives the encoding and clean-up from the same settings through LayoutOf and
// CleanUpOf and compares the stories with a reference result, while CheckDocument walks the dump
// line by line. Every mismatch ends in Fail, which never returns, so code after a check can rely
// on what it checked.
const char* const kPlatformTexts[] = {"PC", "Macintosh", "MACTEL", "Mac", ""};

// A preference of the offered list that must be there (and, for a text, be an enumeration).
CVPreference* Need(CVPreference* preference, const char* what) {
  if (preference == nullptr) Fail(std::string("offered list: ") + what + " is missing");
  return preference;
}

// The cast only tests the type; the pointer comes back as it was. A null preference fails here
// too, because dynamic_cast of null gives null.
CVPreference* NeedEnumeration(CVPreference* preference) {
  if (dynamic_cast<CVEnumPreference*>(preference) == nullptr)
    Fail("offered list: no enumeration where one belongs");
  return preference;
}

// `bytes` cleaned as the reader cleans one buffer, returned as a child story stores it
// (UTF-16 as little-endian bytes; a final odd byte takes no part).
std::string Clean(const std::string& bytes, Encoding encoding, bool bigEndian,
                  const plaintext::NormalizeOptions& options) {
  // UTF-8 and code-page text are both cleaned byte by byte; only UTF-16 has to be put together
  // into wider units first.
  if (encoding != Encoding::kUtf16) {
    const std::vector<std::uint8_t> units(bytes.begin(), bytes.end());
    const std::vector<std::uint8_t> cleaned =
        cvhostside::reference::ReferenceNormalize(units, options);
    return std::string(cleaned.begin(), cleaned.end());
  }
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Going through unsigned char keeps a byte such as 0xFF from being sign-extended and filling
    // the high bits of the unit.
    const unsigned first = static_cast<unsigned char>(bytes[i]);
    const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(
        static_cast<std::uint16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  std::string out;
  // The output is little-endian whatever the input order was: big-endian bytes 00 41 become unit
  // 0x0041 and leave as 41 00.
  for (std::uint16_t unit : cvhostside::reference::ReferenceNormalize(units, options)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

// Splits at line feeds and leaves them out. A line feed at the very end adds no empty line, but
// one in the middle does: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what.c_str());
  // abort need not flush open streams, so the message is pushed out first. The abort itself is
  // what makes libFuzzer report the input as a crash.
  std::fflush(stderr);
  std::abort();
}

CVReader* Reader() {
  // Kept for the whole process, so that the module stays loaded behind the reader.
  static cvhostside::LoadedModule* module = new cvhostside::LoadedModule(CV_MODULE_PATH);
  // Initialised on the first call, after the module it comes from, so the two declarations must
  // keep their order. Every later call returns the same reader, so all the imports of a process
  // run on one object.
  static CVReader* reader = module->GetReader();
  if (reader == nullptr) Fail("the module could not be loaded or made no reader");
  return reader;
}

// The order and ranges of the draws decide what each input byte means, so changing them gives
// saved inputs another meaning. When the input runs out, the provider answers the lowest value of
// a range and false for a Boolean, so short inputs still give complete settings.
Settings PickSettings(FuzzedDataProvider& provider) {
  Settings settings;
  // The range is inclusive and reaches two past the last catalogue index: one extra value for the
  // offered text outside the catalogue, one for an arbitrary text.
  const int name = provider.ConsumeIntegralInRange(0, plaintext::kCatalogueNameCount + 1);
  if (name < plaintext::kCatalogueNameCount) {
    settings.characterSetText = plaintext::kCatalogueNames[name].name;
  } else if (name == plaintext::kCatalogueNameCount) {
    settings.characterSetText = "Unicode";  // offered, but no catalogue name
  } else {
    settings.characterSetText = provider.ConsumeRandomLengthString(12);
  }
  settings.platformText = kPlatformTexts[provider.ConsumeIntegralInRange<std::size_t>(
      0, std::size(kPlatformTexts) - 1)];
  settings.removeLineEndReturns = provider.ConsumeBool();
  settings.removeParagraphReturns = provider.ConsumeBool();
  settings.useTypographersQuotes = provider.ConsumeBool();
  settings.spacesToTab = provider.ConsumeBool();
  settings.spacesToTabCount = provider.ConsumeIntegralInRange<std::int32_t>(-2, 9);
  // 9 is no count but a switch to a draw over the whole int range, which brings in huge and very
  // negative counts. The plain draw therefore yields -2 to 8.
  if (settings.spacesToTabCount == 9) settings.spacesToTabCount = provider.ConsumeIntegral<int>();
  settings.dictionaryLanguage = provider.ConsumeIntegralInRange<std::int32_t>(-2, 60);
  return settings;
}

// Entries are found by position, not by identifier, so this must follow the order of the offered
// list. Position 2 is left as offered. An entry that is missing ends the run through Need or
// NeedEnumeration instead of leaving a setting silently unset.
void Apply(CVPreferenceList* list, const Settings& settings) {
  using cvhostside::Member;
  using cvhostside::Nth;
  cvhostside::SetText(NeedEnumeration(Nth(list, 0)), settings.characterSetText);
  cvhostside::SetText(NeedEnumeration(Nth(list, 1)), settings.platformText);
  cvhostside::SetBoolean(Need(Member(list, 3, 0), "a Boolean"), settings.removeLineEndReturns);
  cvhostside::SetBoolean(Need(Member(list, 3, 1), "a Boolean"), settings.removeParagraphReturns);
  cvhostside::SetBoolean(Need(Member(list, 3, 2), "a Boolean"), settings.useTypographersQuotes);
  cvhostside::SetBoolean(Need(Member(list, 4, 0), "a Boolean"), settings.spacesToTab);
  cvhostside::SetInteger(Need(Member(list, 4, 1), "an integer"), settings.spacesToTabCount);
  cvhostside::SetInteger(Need(Nth(list, 5), "an integer"), settings.dictionaryLanguage);
}

// The match is exact, and the result is the index stored in the entry, not its place in the table.
// A text outside the catalogue, such as "Unicode", gives 0.
int CharacterSetOf(const std::string& text) {
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (text == entry.name) return entry.index;
  }
  return 0;
}

// Everything but the two exact names counts as PC, including "Mac" and the empty text from
// kPlatformTexts.
Platform PlatformOf(const std::string& text) {
  if (text == "Macintosh") return Platform::kMacintosh;
  if (text == "MACTEL") return Platform::kMacTel;
  return Platform::kPc;
}

plaintext::NormalizeOptions CleanUpOf(const Settings& settings) {
  plaintext::NormalizeOptions options;
  options.removeLineEndReturns = settings.removeLineEndReturns;
  options.removeParagraphReturns = settings.removeParagraphReturns;
  options.spacesToTab = settings.spacesToTab;
  options.spacesToTabCount = settings.spacesToTabCount;
  // Follows the chosen character set, not the encoding found in the input, so it stays on when a
  // byte order mark makes Shift-JIS input read as UTF-16.
  options.shiftJisSpaces =
      CharacterSetOf(settings.characterSetText) == plaintext::kCharacterSetShiftJis;
  return options;
}

std::string PickBody(FuzzedDataProvider& provider, std::size_t scale) {
  const unsigned repeat = provider.ConsumeIntegral<std::uint8_t>();
  std::string body = provider.ConsumeRemainingBytesAsString();
  // An empty body has to leave here, since appending it below would never reach the length.
  if (repeat < 0xF0 || body.empty()) return body;
  // 0xF0 to 0xFF: 10/64 to 2.5 times the scale, cut anywhere; from 0xF7 on more than one.
  const std::size_t length = (repeat - 0xEF) * (scale * 10 / 64) + (repeat & 3) * (scale / 128 + 3);
  // A copy, so that each round adds the original text once instead of doubling what has grown so
  // far.
  const std::string unit = body;
  while (body.size() < length)
    body += unit;
  // Cuts the last repetition, and also an input that was already longer than the length. With a
  // scale of 6400, 0xF5 gives 6 * 1000 + 1 * 53 = 6053 bytes and 0xF6 gives 7 * 1000 + 2 * 53 =
  // 7106, the first length above the scale.
  body.resize(length);
  return body;
}

// Works in two steps: the mark sets encoding, byte order and bytes to skip, then a UTF-16 or UTF-8
// character set may override the first two. The skip stays as the mark set it. For FE FF 00 41
// with the UTF-16 character set on PC, the mark is skipped but the rest is read little-endian, as
// unit 0x4100.
Layout LayoutOf(const std::string& input, int characterSet, Platform platform) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  // Bounds every look at the input: at(i) is called only after n has shown that the byte exists.
  const std::size_t n = std::min<std::size_t>(input.size(), 3);
  Layout layout;
  std::size_t skip = 0;
  if (n >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    layout.encoding = Encoding::kUtf16, skip = 2;
  } else if (n >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    layout.encoding = Encoding::kUtf16, layout.bigEndian = true, skip = 2;
  } else if (n == 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    layout.encoding = Encoding::kUtf8, skip = 3;
  }
  // An input of fewer than two bytes is not overridden and stays code-page text, whatever
  // character set is chosen.
  if (n >= 2 && characterSet == plaintext::kCharacterSetUtf16) {
    layout.encoding = Encoding::kUtf16;
    layout.bigEndian = platform == Platform::kMacintosh;
  }
  if (n >= 2 && characterSet == plaintext::kCharacterSetUtf8) {
    layout.encoding = Encoding::kUtf8;
    layout.bigEndian = false;
  }
  layout.body = input.substr(skip);
  return layout;
}

namespace {

// Whether the one exception to "the stories joined are the whole input cleaned at once" may
// apply: under the removal or spaces-to-tab options, a slice with no safe place to cut may have
// a run parted at its cut. A place before unit i is taken as safe when the unit is no space,
// control or line end (UTF-8: no continuation byte; UTF-16: no low surrogate; code-page text:
// after an ASCII byte other than a digit; Shift-JIS, in UTF-16 too: neither it nor the unit
// before is 0x81), dropped controls left out; the exception may apply where a slice's worth of
// units holds none.
bool ExceptionMayApply(const Layout& layout, const plaintext::NormalizeOptions& options) {
  // Without these options the stories must match the whole text exactly, so no exception is
  // granted.
  if (!options.removeLineEndReturns && !options.removeParagraphReturns && !options.spacesToTab)
    return false;
  const bool wide = layout.encoding == Encoding::kUtf16;
  const std::size_t unitBytes = wide ? 2 : 1;
  const std::size_t units = layout.body.size() / unitBytes;
  // One less than the units in a slice, so the answer turns to true slightly early. That only
  // skips the whole-text comparison in CheckSlicing; the story length and character checks still
  // run.
  const std::size_t least = kSliceBytes / unitBytes - 1;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(layout.body[k]); };
  const auto dropped = [&](unsigned unit) {
    return unit >= 1 && unit <= 31 && unit != 28 && (options.textControlMask >> unit & 1) == 0;
  };
  // Counts the places in a row that are not safe. For code-page "ab  cd" it goes 1 at the start, 0
  // before b, 1 and 2 at the spaces, and 0 again before c.
  std::size_t stretch = 0;
  bool first = true;
  unsigned before = 0;  // the last unit the control filter keeps
  for (std::size_t i = 0; i < units; ++i) {
    const unsigned unit = !wide              ? byte(i)
                          : layout.bigEndian ? byte(2 * i) << 8 | byte(2 * i + 1)
                                             : byte(2 * i + 1) << 8 | byte(2 * i);
    // Until some unit has been kept there is nothing to cut after, so no place is safe while first
    // is set. The separators 0x2028 and 0x2029 can match only in UTF-16, as single bytes end at
    // 0xFF.
    bool safe = !first && unit != ' ' && !(unit >= 1 && unit <= 31 && unit != 28) &&
                unit != 0x2028 && unit != 0x2029;
    if (layout.encoding == Encoding::kUtf8) safe = safe && (unit & 0xC0) != 0x80;
    if (layout.encoding == Encoding::kUtf16) safe = safe && !(unit >= 0xDC00 && unit <= 0xDFFF);
    if (layout.encoding == Encoding::kCodePage)
      safe = safe && before < 0x80 && (before < '0' || before > '9');
    if (options.shiftJisSpaces) safe = safe && unit != 0x81 && before != 0x81;
    stretch = safe ? 0 : stretch + 1;
    if (stretch >= least) return true;
    // A dropped control changes neither value, so the next unit is judged against the last one
    // that survives the filter. The control itself has still lengthened the stretch above.
    if (!dropped(unit)) before = unit, first = false;
  }
  return false;
}

// Lists at most twelve sizes, to keep the failure message readable when an import gives many
// stories.
std::string StorySizes(const cvhostside::ImportOutcome& outcome) {
  std::string sizes = std::to_string(outcome.stories.size()) + " stories (";
  for (std::size_t i = 0; i < outcome.stories.size() && i < 12; ++i) {
    if (i > 0) sizes += ' ';
    sizes += std::to_string(outcome.stories[i].size());
  }
  sizes += outcome.stories.size() > 12 ? " ...)" : ")";
  return sizes;
}

// When one text is a prefix of the other, the difference is at the shorter one's end. The index
// never exceeds either length, which the substr calls need, as they throw beyond the end. The
// context shown before it, up to 12 bytes, is the same in both texts.
std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t differ = 0;
  while (differ < got.size() && differ < want.size() && got[differ] == want[differ])
    ++differ;
  return std::to_string(got.size()) + " bytes delivered, " + std::to_string(want.size()) +
         " expected, first difference at " + std::to_string(differ) + " after \"" +
         cvhostside::Escape(
             want.substr(differ >= 12 ? differ - 12 : 0, differ >= 12 ? 12 : differ)) +
         "\" (delivered \"" + cvhostside::Escape(got.substr(differ, 16)) + "\", expected \"" +
         cvhostside::Escape(want.substr(differ, 16)) + "\")";
}

}  // namespace

void CheckSlicing(const cvhostside::ImportOutcome& outcome, const std::string& input,
                  const Settings& settings) {
  const int characterSet = CharacterSetOf(settings.characterSetText);
  const Layout layout = LayoutOf(input, characterSet, PlatformOf(settings.platformText));
  const plaintext::NormalizeOptions options = CleanUpOf(settings);
  if (!ExceptionMayApply(layout, options)) {
    const std::string whole = Clean(layout.body, layout.encoding, layout.bigEndian, options);
    if (outcome.text != whole)
      Fail("character set \"" + cvhostside::Escape(settings.characterSetText) + "\", encoding " +
           std::to_string(static_cast<int>(layout.encoding)) + ", " +
           std::to_string(layout.body.size()) + " bytes in " + StorySizes(outcome) + ", removal " +
           std::to_string(options.removeLineEndReturns) +
           std::to_string(options.removeParagraphReturns) + ", spaces to tab " +
           std::to_string(options.spacesToTab) + " " + std::to_string(options.spacesToTabCount) +
           ": the stories joined differ from the whole input cleaned at once: " +
           FirstDifference(outcome.text, whole));
  }

  // Only code-page stories may run past a slice, by their extension pieces; UTF-8 and UTF-16
  // stories must fit in one.
  const std::size_t bound =
      layout.encoding == Encoding::kCodePage ? plaintext::kMaxStoryBytes : kSliceBytes;
  const cvhostside::reference::CodePageShape form =
      cvhostside::reference::ShapeOfCharacterSet(characterSet);
  // Stays empty for UTF-8, UTF-16 and single-byte character sets, and the test below reads empty
  // as no code-page split possible.
  std::vector<bool> starts;
  if (layout.encoding == Encoding::kCodePage &&
      form != cvhostside::reference::CodePageShape::kSingleByte)
    starts = cvhostside::reference::CharacterStarts(outcome.text, form);
  std::size_t p = 0;
  for (std::size_t i = 0; i < outcome.stories.size(); ++i) {
    const std::string& story = outcome.stories[i];
    if (story.size() > bound)
      Fail("story " + std::to_string(i) + " holds " + std::to_string(story.size()) +
           " bytes, more than the bound of " + std::to_string(bound));
    // p is now the offset in the joined text where the next story starts: after stories of 5 and 3
    // bytes it is 5, then 8. The split tests look at the joined text because one story alone does
    // not show what follows its end.
    p += story.size();
    // The last story ends with the text, so there is no cut to test; its length has already been
    // checked above.
    if (i + 1 == outcome.stories.size()) break;
    const bool split =
        layout.encoding == Encoding::kUtf8    ? cvhostside::reference::SplitsUtf8(outcome.text, p)
        : layout.encoding == Encoding::kUtf16 ? cvhostside::reference::SplitsUtf16(outcome.text, p)
                                              : !starts.empty() && !starts[p];
    if (split)
      Fail("character set \"" + cvhostside::Escape(settings.characterSetText) + "\", encoding " +
           std::to_string(static_cast<int>(layout.encoding)) + ": story " + std::to_string(i) +
           " of " + std::to_string(outcome.stories.size()) + " (" + std::to_string(story.size()) +
           " bytes) ends inside a character: \"" +
           cvhostside::Escape(outcome.text.substr(p >= 8 ? p - 8 : 0, p >= 8 ? 8 : p)) + "\" | \"" +
           cvhostside::Escape(outcome.text.substr(p, 8)) + "\"");
  }
}

void CheckDocument(const std::string& dump, const std::vector<std::string>& stories,
                   std::size_t unitBytes) {
  const std::vector<std::string> lines = Lines(dump);
  std::size_t i = 0;
  const auto expect = [&](bool ok, const char* what) {
    // The index has already moved past the line just read, so the number reported counts lines
    // from 1.
    if (!ok) {
      Fail(std::string("document: ") + what + " at line " + std::to_string(i) + " of\n" +
           dump.substr(0, 2000));
    }
  };
  // Past the end it returns a text that matches no expected line, so a dump that is cut short
  // fails a check instead of being read out of range.
  const auto next = [&]() -> std::string { return i < lines.size() ? lines[i++] : "<none>"; };
  expect(next() == "begin", "chunk before the publication");
  expect(next().rfind("pub(platform=", 0) == 0, "publication");
  expect(next() == "begin", "chunk before the parent story");
  expect(next() == "parent(info=-)", "parent story");
  // All child stories share one chunk, opened before the first. Without stories it is never
  // opened, which is why the closing loop below expects two ends instead of three.
  if (!stories.empty()) expect(next() == "begin", "chunk before the first child story");
  std::string attributes;
  for (const std::string& story : stories) {
    const std::string line = next();
    const std::string head = "child(#" + std::to_string(story.size()) + ")";
    expect(line.rfind(head, 0) == 0, "child story of the expected length");
    const std::string rest = line.substr(head.size());
    if (story.empty()) {
      expect(rest.empty(), "an empty child story without runs");
      continue;
    }
    // The run ends at the index of its last unit, inclusive: a story of 10 bytes in units of 2
    // gives "run(0,4)".
    const std::string runs =
        "{runs{run(0," + std::to_string(story.size() / unitBytes - 1) + "){attrs(";
    expect(rest.rfind(runs, 0) == 0, "one run over the whole text");
    // Asking for more than four further characters keeps the closing text from overlapping the
    // opening one and makes sure the attributes are not empty.
    expect(rest.size() > runs.size() + 4 && rest.compare(rest.size() - 4, 4, ")}}}") == 0,
           "run attributes");
    const std::string these = rest.substr(runs.size(), rest.size() - runs.size() - 4);
    // Empty means that no story with text has been seen yet, which works because the check above
    // rules out empty attributes. The first such story sets the pattern for the rest; empty
    // stories have no run and are passed over.
    expect(attributes.empty() || these == attributes, "the same attributes for every story");
    attributes = these;
  }
  for (int open = stories.empty() ? 2 : 3; open > 0; --open)
    expect(next() == "end", "chunks closed at the end");
  expect(next() == "null err=0", "the final null without an error");
  // Reading stops at the final null, so further lines would go unnoticed without this comparison.
  expect(i == lines.size(), "nothing after the final null");
}

cvhostside::ImportOutcome ImportWithList(CVReader* reader, const std::string& input,
                                         CVPreferenceList* list) {
  cvhostside::ImportRequest request;
  request.input = input;
  request.hostList = list;
  request.getPublication = false;
  // CheckDocument expects child stories written as a length, such as "child(#5)", so the dump has
  // to be made without the texts.
  request.textInDump = false;
  return cvhostside::RunImport(reader, request);
}

}  // namespace cvfuzz
