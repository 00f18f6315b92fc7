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
#include "options/catalogue.h"
#include "tests/options/option_lists.h"
#include "tests/support/reference_normalizer.h"
#include "text/slice_cut.h"

namespace cvfuzz {
namespace {

using plaintext::kExtraPieceBytes;
using plaintext::kMaxExtraPieces;

const char* const kPlatformTexts[] = {"PC", "Macintosh", "MACTEL", "Mac", ""};

// A preference of the offered list that must be there (and, for a text, be an enumeration).
CVPreference* Need(CVPreference* preference, const char* what) {
  if (preference == nullptr) Fail(std::string("offered list: ") + what + " is missing");
  return preference;
}

CVPreference* NeedEnumeration(CVPreference* preference) {
  if (dynamic_cast<CVEnumPreference*>(preference) == nullptr)
    Fail("offered list: no enumeration where one belongs");
  return preference;
}

// `bytes` cleaned as the reader cleans one buffer, returned as a child story stores it
// (UTF-16 as little-endian bytes; a final odd byte takes no part).
std::string Clean(const std::string& bytes, int encoding, bool bigEndian,
                  const plaintext::NormalizeOptions& options) {
  if (encoding != 1) {
    const std::vector<std::uint8_t> units(bytes.begin(), bytes.end());
    const std::vector<std::uint8_t> cleaned =
        plaintext::testing::ReferenceNormalize(units, options);
    return std::string(cleaned.begin(), cleaned.end());
  }
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned first = static_cast<unsigned char>(bytes[i]);
    const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(
        static_cast<std::uint16_t>(bigEndian ? first << 8 | second : second << 8 | first));
  }
  std::string out;
  for (std::uint16_t unit : plaintext::testing::ReferenceNormalize(units, options)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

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
  std::fflush(stderr);
  std::abort();
}

CVReader* Reader() {
  // Kept for the whole process, so that the module stays loaded behind the reader.
  static cvtest::LoadedModule* module = new cvtest::LoadedModule;
  static CVReader* reader = module->GetReader();
  if (reader == nullptr) Fail("the module could not be loaded or made no reader");
  return reader;
}

Settings PickSettings(FuzzedDataProvider& provider) {
  Settings settings;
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
  if (settings.spacesToTabCount == 9) settings.spacesToTabCount = provider.ConsumeIntegral<int>();
  settings.dictionaryLanguage = provider.ConsumeIntegralInRange<std::int32_t>(-2, 60);
  return settings;
}

void Apply(CVPreferenceList* list, const Settings& settings) {
  using cvtest::Member;
  using cvtest::Nth;
  cvtest::SetText(NeedEnumeration(Nth(list, 0)), settings.characterSetText.c_str());
  cvtest::SetText(NeedEnumeration(Nth(list, 1)), settings.platformText.c_str());
  cvtest::SetBoolean(Need(Member(list, 3, 0), "a Boolean"), settings.removeLineEndReturns);
  cvtest::SetBoolean(Need(Member(list, 3, 1), "a Boolean"), settings.removeParagraphReturns);
  cvtest::SetBoolean(Need(Member(list, 3, 2), "a Boolean"), settings.useTypographersQuotes);
  cvtest::SetBoolean(Need(Member(list, 4, 0), "a Boolean"), settings.spacesToTab);
  cvtest::SetInteger(Need(Member(list, 4, 1), "an integer"), settings.spacesToTabCount);
  cvtest::SetInteger(Need(Nth(list, 5), "an integer"), settings.dictionaryLanguage);
}

int CharacterSetOf(const std::string& text) {
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    if (text == entry.name) return entry.index;
  }
  return 0;
}

int PlatformOf(const std::string& text) {
  if (text == "Macintosh") return 1;
  if (text == "MACTEL") return 2;
  return 0;
}

plaintext::NormalizeOptions CleanUpOf(const Settings& settings) {
  plaintext::NormalizeOptions options;
  options.removeLineEndReturns = settings.removeLineEndReturns;
  options.removeParagraphReturns = settings.removeParagraphReturns;
  options.spacesToTab = settings.spacesToTab;
  options.spacesToTabCount = settings.spacesToTabCount;
  options.shiftJisSpaces = CharacterSetOf(settings.characterSetText) == 3;
  return options;
}

std::string PickBody(FuzzedDataProvider& provider) {
  const unsigned repeat = provider.ConsumeIntegral<std::uint8_t>();
  std::string body = provider.ConsumeRemainingBytesAsString();
  if (repeat < 0xF0 || body.empty()) return body;
  // 0xF0 to 0xFF: 80 KiB to 1.25 MiB, cut anywhere; from 0xF7 on more than one slice.
  const std::size_t length = (repeat - 0xEF) * (kSliceBytes * 10 / 64) + (repeat & 3) * 4099;
  const std::string unit = body;
  while (body.size() < length)
    body += unit;
  body.resize(length);
  return body;
}

Expected ExpectImport(const std::string& input, int characterSet, int platform,
                      const plaintext::NormalizeOptions& options) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  const std::size_t n = std::min<std::size_t>(input.size(), 3);
  int encoding = 2;
  bool bigEndian = false;
  std::size_t skip = 0;
  if (n >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
    encoding = 1, skip = 2;
  } else if (n >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
    encoding = 1, bigEndian = true, skip = 2;
  } else if (n == 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
    encoding = 0, skip = 3;
  }
  if (n >= 2 && characterSet == 1) encoding = 1, bigEndian = platform == 1;
  if (n >= 2 && characterSet == 2) encoding = 0, bigEndian = false;

  const std::string body = input.substr(skip);
  Expected expected;
  expected.encoding = encoding;
  std::size_t from = 0;
  while (from < body.size()) {
    std::size_t take = std::min(kSliceBytes, body.size() - from);
    bool cut = false;
    if (take == kSliceBytes) {
      plaintext::SliceCutRule rule;
      rule.encoding = encoding;
      rule.bigEndian = bigEndian;
      rule.shiftJisSpaces = options.shiftJisSpaces;
      const plaintext::SliceCut choice = plaintext::ChooseSliceCut(
          reinterpret_cast<const std::uint8_t*>(body.data() + from), take, rule);
      if (choice.kind != plaintext::SliceCutKind::kSafe) expected.joinsToWhole = false;
      if (choice.bytes < take) take = choice.bytes, cut = true;
    }
    std::string story = Clean(body.substr(from, take), encoding, bigEndian, options);
    from += take;
    unsigned char last = static_cast<unsigned char>(body[from - 1]);
    for (int piece = 0; encoding == 2 && !cut && last > 0x80 && piece < kMaxExtraPieces; ++piece) {
      const std::size_t got = std::min(kExtraPieceBytes, body.size() - from);
      if (got == 0) break;
      story += Clean(body.substr(from, got), encoding, bigEndian, options);
      from += got;
      last = static_cast<unsigned char>(body[from - 1]);
    }
    expected.stories.push_back(std::move(story));
  }
  if (expected.joinsToWhole) {
    expected.whole = expected.stories.size() == 1 ? expected.stories[0]
                                                  : Clean(body, encoding, bigEndian, options);
  }
  return expected;
}

void CheckStories(const cvtest::ImportOutcome& outcome, const Expected& expected) {
  if (outcome.stories.size() != expected.stories.size()) {
    Fail("stories: " + std::to_string(outcome.stories.size()) + " delivered, " +
         std::to_string(expected.stories.size()) + " expected");
  }
  for (std::size_t i = 0; i < expected.stories.size(); ++i) {
    const std::string& got = outcome.stories[i];
    const std::string& want = expected.stories[i];
    if (got == want) continue;
    std::size_t differ = 0;
    while (differ < got.size() && differ < want.size() && got[differ] == want[differ])
      ++differ;
    Fail("story " + std::to_string(i) +
         " differs from its slice cleaned: " + std::to_string(got.size()) + " bytes delivered, " +
         std::to_string(want.size()) + " expected, first difference at " + std::to_string(differ) +
         " (delivered \"" + cvtest::Escape(got.substr(differ, 16)) + "\", expected \"" +
         cvtest::Escape(want.substr(differ, 16)) + "\")");
  }
  if (expected.joinsToWhole && outcome.text != expected.whole)
    Fail("the stories joined differ from the whole input cleaned at once");
}

void CheckDocument(const std::string& dump, const std::vector<std::string>& stories,
                   std::size_t unitBytes) {
  const std::vector<std::string> lines = Lines(dump);
  std::size_t i = 0;
  const auto expect = [&](bool ok, const char* what) {
    if (!ok) {
      Fail(std::string("document: ") + what + " at line " + std::to_string(i) + " of\n" +
           dump.substr(0, 2000));
    }
  };
  const auto next = [&]() -> std::string { return i < lines.size() ? lines[i++] : "<none>"; };
  expect(next() == "begin", "chunk before the publication");
  expect(next().rfind("pub(platform=", 0) == 0, "publication");
  expect(next() == "begin", "chunk before the parent story");
  expect(next() == "parent(info=-)", "parent story");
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
    const std::string runs =
        "{runs{run(0," + std::to_string(story.size() / unitBytes - 1) + "){attrs(";
    expect(rest.rfind(runs, 0) == 0, "one run over the whole text");
    expect(rest.size() > runs.size() + 4 && rest.compare(rest.size() - 4, 4, ")}}}") == 0,
           "run attributes");
    const std::string these = rest.substr(runs.size(), rest.size() - runs.size() - 4);
    expect(attributes.empty() || these == attributes, "the same attributes for every story");
    attributes = these;
  }
  for (int open = stories.empty() ? 2 : 3; open > 0; --open)
    expect(next() == "end", "chunks closed at the end");
  expect(next() == "null err=0", "the final null without an error");
  expect(i == lines.size(), "nothing after the final null");
}

cvtest::ImportOutcome ImportWithList(CVReader* reader, const std::string& input,
                                     CVPreferenceList* list) {
  cvtest::ImportRequest request;
  request.input = input;
  request.hostList = list;
  request.getPublication = false;
  request.textInDump = false;
  return cvtest::RunImport(reader, request);
}

}  // namespace cvfuzz
