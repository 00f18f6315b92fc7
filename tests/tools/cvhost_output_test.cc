// What cvhost shows for the bundled samples: the text output with its decoding and line ends,
// every catalogue charset, the options view in text and JSON, the summary, and a trace of a
// file of several slices whose text fields add up to the text output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "options/catalogue_names.h"
#include "tests/tools/cvhost_process.h"

namespace cvtest {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The text that samples/make-samples.sh writes into the Unicode samples.
const std::string kSampleText =
    "Corvane sample text.\n"
    "The reader turns every line end into a return.\n"
    "\n"
    "Café au lait, naïve résumé, 10 € and “quotes”.\n"
    "Last line without a line end.";

// Replaces each occurrence from left to right and takes up the search behind the inserted text, so
// a replacement that contains `from` is not found again: in "a\nb" the LF at 1 becomes CR LF, and
// the next search starts at 1 + 2 = 3, on the b. `from` must not be empty, since an empty string
// matches at every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// One import of a bundled sample: `options` go on the command line after the file's path, and
// `expected` is the whole standard output, not a part of it.
struct TextCase {
  const char* sample;
  std::vector<std::string> options;
  std::string expected;
};

TEST(CvhostText, DecodesEachSampleAsTheHostWould) {
  // The two return-removing rows show which line ends each option takes. In crlf.txt a single line
  // end separates the first two lines and a double one the paragraphs: --remove-paragraph-returns
  // shrinks the double one to a single LF, while --remove-line-end-returns turns single ones, the
  // last included, into spaces and keeps the double one.
  const std::vector<TextCase> cases = {
      {"utf8-bom.txt", {}, kSampleText},
      {"utf8-crlf.txt", {}, kSampleText},
      {"utf8-crlf.txt", {"--line-ends", "crlf"}, Replace(kSampleText, "\n", "\r\n")},
      {"utf8.txt", {"--charset", "Unicode UTF8"}, kSampleText},
      {"utf16le-bom.txt", {}, kSampleText},
      {"utf16be-bom.txt", {}, kSampleText},
      {"utf16be-bom.txt", {"--positions", "units"}, kSampleText},
      {"ansi.txt", {"--charset", "ANSI"}, "Café crème, naïve façade.\nPrice: 10 €.\n"},
      {"shift-jis.txt", {"--charset", "ShiftJIS"}, "日本語の　テキスト\n二行目です。\n"},
      {"shift-jis.txt", {"--charset", "ShiftJIS 90ms"}, "日本語の　テキスト\n二行目です。\n"},
      {"crlf.txt", {}, "First line.\nSecond line.\n\nNew paragraph.\n"},
      {"crlf.txt",
       {"--line-ends", "crlf"},
       "First line.\r\nSecond line.\r\n\r\nNew paragraph.\r\n"},
      {"crlf.txt", {"--line-ends", "cr"}, "First line.\rSecond line.\r\rNew paragraph.\r"},
      {"crlf.txt", {"--remove-paragraph-returns"}, "First line.\nSecond line.\nNew paragraph.\n"},
      {"crlf.txt", {"--remove-line-end-returns"}, "First line. Second line.\n\nNew paragraph. "},
      {"crlf.txt", {"--no-options"}, "First line.\nSecond line.\n\nNew paragraph.\n"},
      {"classic-cr.txt", {}, "One\nTwo\nThree\n"},
      {"utf16le-bom.txt", {"--line-ends", "crlf"}, Replace(kSampleText, "\n", "\r\n")},
  };
  for (const TextCase& c : cases) {
    // Several rows share a sample, so the options are needed as well to tell which row failed.
    SCOPED_TRACE(std::string(c.sample) + " " + ::testing::PrintToString(c.options));
    std::vector<std::string> arguments = {"import", SamplePath(c.sample)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RunResult result = RunCvhost(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // A warning fails the row too, even when the text and the exit status are right.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.expected);
  }
  // Without a mark and without --charset, UTF-8 is read as UTF-8; --charset ANSI reads its bytes
  // as the ANSI code page, as the reader does by default.
  RunResult automatic = RunCvhost({"import", SamplePath("utf8.txt")});
  EXPECT_EQ(automatic.exitStatus, 0);
  EXPECT_EQ(automatic.out, kSampleText);
  RunResult ansi = RunCvhost({"import", SamplePath("utf8.txt"), "--charset", "ANSI", "-q"});
  EXPECT_EQ(ansi.exitStatus, 0);
  // Each byte of a UTF-8 sequence comes out as a character of its own: C3 A9 (é) as Ã and ©, E2 82
  // AC (€) as â, ‚ and ¬.
  EXPECT_THAT(ansi.out, HasSubstr("\n\nCafÃ© au lait, naÃ¯ve rÃ©sumÃ©, 10 â‚¬"));
}

TEST(CvhostText, CharactersNextToLineEndsSurvive) {
  TemporaryDirectory directory;
  // C4 8D (U+010D) holds 8D, a CR with its high bit set; the lines shift it through every byte
  // position of an eight-byte word.
  std::string utf8;
  std::string expected;
  // Line n starts at offset 6n + n(n-1)/2 of the text and has its two 8D bytes at n + 1 and n + 3
  // from there. For n = 6 that is 51, 58 and 60, so remainders 2 and 4 modulo 8. It takes both
  // bytes of all nine lines to meet every remainder, so fewer lines or a single č would leave
  // gaps.
  for (int n = 0; n < 9; ++n) {
    std::string line = std::string(static_cast<std::size_t>(n), 'x') + "čč\r\n";
    utf8 += line;
    expected += Replace(line, "\r\n", "\n");
  }
  // The mark has the file read as UTF-8 without --charset; it is not text, so `expected` goes
  // without it.
  WriteFile(directory.File("utf8.txt"), "\xef\xbb\xbf" + utf8);
  RunResult result = RunCvhost({"import", directory.File("utf8.txt")});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, expected);

  // UTF-16LE: a surrogate pair, a unit whose low byte is 0D (U+010D), and an unpaired surrogate.
  std::string utf16 = std::string(
      "\xff\xfe"
      "\x3d\xd8\x00\xde"
      "\x0d\x01"
      "\x0d\x00\x0a\x00"
      "\x00\xdc"
      "a\x00",
      16);
  // The string is built with its length, 16, because it holds zero bytes that would end it early.
  // Its units are D83D DE00 (U+1F600), 010D, CR, LF, a lone DC00 and the letter a.
  WriteFile(directory.File("utf16.txt"), utf16);
  RunResult units = RunCvhost({"import", directory.File("utf16.txt")});
  EXPECT_EQ(units.exitStatus, 0) << units.err;
  // The pair becomes one four-byte character, U+010D its two bytes C4 8D, CR LF one LF, and the
  // lone surrogate U+FFFD (EF BF BD). The "a" is a literal of its own because a hex escape takes
  // in all hex digits that follow it.
  EXPECT_EQ(units.out,
            "\xf0\x9f\x98\x80\xc4\x8d\n\xef\xbf\xbd"
            "a");
}

TEST(CvhostText, RawWritesTheStoredBytes) {
  RunResult little = RunCvhost({"import", SamplePath("utf16le-bom.txt"), "--raw"});
  RunResult big = RunCvhost({"import", SamplePath("utf16be-bom.txt"), "--raw"});
  ASSERT_EQ(little.exitStatus, 0) << little.err;
  // Both are stored little-endian, without their marks, with CR line ends.
  EXPECT_EQ(little.out, big.out);
  // The explicit lengths here and below keep the zero high bytes in the expected strings.
  EXPECT_EQ(little.out.substr(0, 8), std::string("C\0o\0r\0v\0", 8));
  // "Corvane sample text." has 20 characters, so its full stop is unit 19, at byte 38, and the
  // line end follows at byte 40 as a lone CR.
  EXPECT_EQ(little.out.substr(38, 4), std::string(".\0\r\0", 4));
  // The mark takes 2 bytes and each of the four LFs 2 more, 10 in all. The summary tests give the
  // same difference for the big-endian sample: 300 bytes in the file, 290 stored.
  EXPECT_EQ(ReadFile(SamplePath("utf16le-bom.txt")).size() - 2 - 2 * 4, little.out.size())
      << "the mark and the four LFs of the CR LF pairs are gone";
}

TEST(CvhostText, CodePageWithoutConverterIsAnErrorUnlessRaw) {
  RunResult result =
      RunCvhost({"import", SamplePath("ansi.txt"), "--charset", "Macintosh Greek SharedCaps"});
  // The import has to fail as a whole: exit status 1, a message that names the code page and
  // points to --raw, and nothing on standard output, so no half-decoded text is taken for a
  // result.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err,
              HasSubstr("no converter for code page 23 (Macintosh Greek SharedCaps): no published "
                        "table"));
  EXPECT_THAT(result.err, HasSubstr("--raw"));
  EXPECT_EQ(result.out, "");

  // Raw output needs no converter, so the same charset succeeds here. The bytes E9, E8, EF, E7 and
  // 80 come out as they are, and the line ends as the CRs of the stored text.
  RunResult raw = RunCvhost(
      {"import", SamplePath("ansi.txt"), "--charset", "Macintosh Greek SharedCaps", "--raw"});
  EXPECT_EQ(raw.exitStatus, 0) << raw.err;
  EXPECT_EQ(raw.out,
            "Caf\xe9 cr\xe8me, na\xefve fa\xe7"
            "ade.\rPrice: 10 \x80.\r");
}

// Names whose text the catalogue once decoded wrongly with exit status 0, imported whole: the
// byte order a name says reaches the reader as the platform, and a name's own decoding or the
// entry's reaches the text output.
TEST(CvhostText, NamesDecodeTheTextAsTheySay) {
  TemporaryDirectory directory;
  // `bytes` is a std::string so that the UTF-16 rows can carry a zero byte, for which they give
  // their length. Some rows share bytes to show that the name decides: 9C 79 is 測 under gbk and
  // cp936, but U+FFFD and a plain y under GB2312; C7 E4 is ال under csASMOArabic and ╟غ under
  // ASMOTransp.
  const struct {
    const char* charset;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"utf-16be", std::string("\x6e\x2c\x8a\x66\x00\x0a", 6), "測試\n"},
      {"UTF-16LE", std::string("\x2c\x6e\x66\x8a\x0a\x00", 6), "測試\n"},
      {"gbk", "\x9c\x79\xd4\x87 \xd6\xd0\xce\xc4\n", "測試 中文\n"},
      {"cp936", "\x9c\x79\xd4\x87\n", "測試\n"},
      {"GB2312", "\x9c\x79\xd6\xd0\n", "\xEF\xBF\xBDy中\n"},
      {"csASMOArabic", "\xc7\xe4\n", "ال\n"},
      {"ASMOTransp", "\xc7\xe4\n", "╟غ\n"},
      {"MacintoshHebrew", "\xe0\xfa\n", "את\n"},
      {"MacintoshArabic", "\xc7\xe4\n", "ال\n"},
      {"Macintosh Croatian", "\xe6\xe7\n", "ćÁ\n"},
      {"latin1", "caf\xe9\n", "café\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    const std::string path = directory.File("input.txt");
    // Each row overwrites the same file, so its import must have finished before the next row
    // starts.
    WriteFile(path, c.bytes);
    RunResult result = RunCvhost({"import", path, "--charset", c.charset});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
  }
  // A byte order the platform contradicts, and a name that says none.
  RunResult contradicted =
      RunCvhost({"import", SamplePath("crlf.txt"), "--charset", "utf-16be", "--platform", "PC"});
  EXPECT_EQ(contradicted.exitStatus, 1);
  EXPECT_THAT(contradicted.err, HasSubstr("--platform PC contradicts it"));
  // The counterpart of the refusal above: a platform that agrees with the name's byte order is
  // accepted, in lower case too. Only the exit status counts here; the text is not compared.
  RunResult agreed = RunCvhost(
      {"import", SamplePath("crlf.txt"), "--charset", "utf-16le", "--platform", "mactel"});
  EXPECT_EQ(agreed.exitStatus, 0) << agreed.err;
  // These names leave the byte order open, and without --platform nothing else on the command line
  // settles it, so the import is refused rather than run on a guess.
  for (const char* unordered : {"utf-16", "UCS-2"}) {
    RunResult refused = RunCvhost({"import", SamplePath("crlf.txt"), "--charset", unordered});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_THAT(refused.err, HasSubstr("says no byte order"));
  }
}

TEST(CvhostText, EveryCatalogueCharsetDecodesOrNamesItsCodePage) {
  // Names listed here must fail and all others must decode. A name that gains a converter has to
  // leave the set, and one that is not in the catalogue makes the count at the end come out wrong.
  const std::set<std::string> withoutConverter = {"Macintosh Greek SharedCaps"};
  // How byte E9 of "Caf\xe9" reads in a few of them.
  const std::vector<std::pair<std::string, std::string>> letters = {
      {"ANSI", "é"},
      {"Windows Cyrillic", "й"},
      {"Macintosh Roman", "È"},
      {"Windows Greek", "ι"},
      {"Koi8 Russian", "И"},
      {"Central European ISO-8859-2", "é"},
      {"Windows Turkish", "é"},
      {"Macintosh Icelandic", "È"},
      {"Dos Latin 2", "Ú"},
      {"ASCII", "\xef\xbf\xbd"}};
  // Counts the entries that went through the decoding branch, for the check against the
  // catalogue's size after the loop.
  int decoded = 0;
  for (const plaintext::CatalogueName& entry : plaintext::kCatalogueNames) {
    SCOPED_TRACE(entry.name);
    RunResult result = RunCvhost({"import", SamplePath("ansi.txt"), "--charset", entry.name});
    if (withoutConverter.count(entry.name) != 0) {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_THAT(result.err, HasSubstr("no converter for code page"));
      continue;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_FALSE(result.out.empty());
    ++decoded;
    // Only entries listed in `letters` have their text compared; for the others a successful,
    // non-empty output is enough. The names must match the catalogue's spelling exactly, or the
    // row is compared with nothing.
    for (const auto& [name, letter] : letters) {
      if (name == entry.name) {
        // The letter's size is in UTF-8 bytes: é takes 2, so 5 bytes are compared, and U+FFFD,
        // which ASCII gives for E9, takes 3, so 6 are.
        EXPECT_EQ(result.out.substr(0, 3 + letter.size()), "Caf" + letter);
      }
    }
  }
  EXPECT_EQ(decoded, plaintext::kCatalogueNameCount - static_cast<int>(withoutConverter.size()));
}

// Reduces a trace to its sequence of events, so that the order can be compared in one go. An event
// without a string under "event" makes the JSON library throw, which fails the test.
std::vector<std::string> EventNames(const std::vector<json>& events) {
  std::vector<std::string> names;
  for (const json& event : events)
    names.push_back(event.at("event").get<std::string>());
  return names;
}

// Imports one generated file twice, as a trace and as text, and checks the two against each other
// and against the generated content.
TEST(CvhostTrace, SeveralSlicesInterleaveChunksAndAddUpToTheTextOutput) {
  TemporaryDirectory directory;
  std::string path = directory.File("three-slices.txt");
  std::string content;
  // Stops at the first line that reaches 1,200,000 bytes, which the trace must show as three
  // chunks. The line numbers make the lines differ, so a slice that is lost, repeated or out of
  // place changes the text.
  for (int n = 0; content.size() < 1200000; ++n) {
    content += "line " + std::to_string(n) + " of a file that spans three slices, ok\n";
  }
  WriteFile(path, "\xef\xbb\xbf" + content);

  RunResult trace = RunCvhost({"import", path, "--format", "trace"});
  ASSERT_EQ(trace.exitStatus, 0) << trace.err;
  std::vector<json> events = ParseJsonLines(trace.out);
  // No chunk ends before the last one has begun: the three beginChunk events come with elements
  // between them, and the three endChunk events follow together after the last element.
  EXPECT_EQ(EventNames(events),
            (std::vector<std::string>{"canRead", "getPublication", "beginChunk", "element",
                                      "beginChunk", "element", "beginChunk", "element", "element",
                                      "element", "endChunk", "endChunk", "endChunk", "end"}));
  std::string stored;
  for (const json& event : events) {
    // Only elements of type 35 are followed for their text; the other events and elements add
    // nothing to `stored`.
    if (event.at("event") != "element" || event.at("element").at("type") != 35) continue;
    const json& story = event.at("element");
    std::string text = DecodeBase64(story.at("text").get<std::string>());
    const json& run = story.at("children").at(0).at("children").at(0);
    EXPECT_EQ(run.at("start"), 0);
    // The run's end is the index of its last byte, not one past it: a text of 10 bytes has a run
    // from 0 to 9. Each slice counts from 0 again.
    EXPECT_EQ(run.at("end"), text.size() - 1);
    EXPECT_EQ(run.at("children").at(0).at("encoding"), 0);
    stored += text;
  }
  RunResult text = RunCvhost({"import", path});
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  // The trace carries the stored text, whose line ends are CR, while the text output writes LF by
  // default, so the CRs are turned before comparing.
  EXPECT_EQ(Replace(stored, "\r", "\n"), text.out);
  // Without this check both outputs could lose the same bytes and still agree.
  EXPECT_EQ(text.out, content);
}

TEST(CvhostTrace, OutputFileHoldsTheSameTrace) {
  TemporaryDirectory directory;
  std::string target = directory.File("trace.jsonl");
  RunResult toStdout = RunCvhost({"import", SamplePath("crlf.txt"), "--format", "trace"});
  RunResult toFile =
      RunCvhost({"import", SamplePath("crlf.txt"), "--format", "trace", "-o", target});
  ASSERT_EQ(toFile.exitStatus, 0) << toFile.err;
  // Compared as parsed objects in order, so spacing and key order inside a line do not matter.
  EXPECT_EQ(ParseJsonLines(ReadFile(target)), ParseJsonLines(toStdout.out));
}

TEST(CvhostOptions, ShowsTheOfferedListAsADialogWould) {
  RunResult result = RunCvhost({"options", SamplePath("utf16le-bom.txt")});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Each entry is looked for on its own, anywhere in the output, and many are only the start or a
  // part of a line; the order in which they appear is not checked.
  for (const char* line :
       {"Character Set: \"ANSI\"",
        "\"ANSI\" [1050], \"Unicode\" [1100], \"ShiftJis\" [1150]",
        "Platform: \"PC\"",
        "\"PC\" [2050], \"Macintosh\" [2100], \"MACTEL\" [2150]",
        "Set Dictionary to: \"English: USA\"",
        "\"English: UK\" [3100]",
        "[3] group 5000, \"Extra Carriage Returns\", 3 members:",
        "    [3.0] Remove at End of Every Line: off",
        "    [3.1] Remove Between Paragraphs: off",
        "    [3.2] Use Typographer's Quotes: on",
        "[4] group 6000, \"Extra Spaces\", 2 members:",
        "    [4.0] Replace: off",
        "    [4.1] or More Spaces with a Tab: 3",
        "[5] Set Dictionary to: -1  (integer 3000; cvhost --dictionary;",
        "Character Set: \"ANSI\"  (enumeration 1000; cvhost --charset;",
        "Platform: \"PC\"  (enumeration 2000; cvhost --platform;",
        "Set Dictionary to: \"English: USA\"  (enumeration 3000;",
        "Remove at End of Every Line: off  (boolean 5100; cvhost --remove-line-end-returns)",
        "Replace: off  (boolean 6100; cvhost --spaces-to-tab)",
        "Text Endianness: \"Little Endian\"",
        "Unicode Encoding: \"Unicode UTF16\"",
        "Byte-order findings: a UTF-16 little-endian byte-order mark"}) {
    EXPECT_THAT(result.out, HasSubstr(line));
  }
}

TEST(CvhostOptions, JsonGivesTheListAndTheByteOrderFindings) {
  struct Case {
    const char* sample;
    bool markFound;
    const char* endianness;
    const char* encoding;
  };
  // The crlf.txt row shows that the endianness means something only together with `markFound`:
  // without a mark it still reads "Big Endian", while the encoding is empty.
  const std::vector<Case> cases = {
      {"utf16le-bom.txt", true, "Little Endian", "Unicode UTF16"},
      {"utf16be-bom.txt", true, "Big Endian", "Unicode UTF16"},
      {"utf8-bom.txt", true, "Endian Independent", "Unicode UTF8"},
      {"crlf.txt", false, "Big Endian", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    RunResult result = RunCvhost({"options", SamplePath(c.sample), "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    json options = json::parse(result.out);
    EXPECT_EQ(options.at("file"), SamplePath(c.sample));
    EXPECT_EQ(options.at("byteOrder").at("markFound"), c.markFound);
    EXPECT_EQ(options.at("byteOrder").at("textEndianness"), c.endianness);
    EXPECT_EQ(options.at("byteOrder").at("unicodeEncoding"), c.encoding);

    const json& list = options.at("preferences");
    std::vector<int> ids;
    for (const json& entry : list)
      ids.push_back(entry.at("id"));
    // The positions used below rest on this order. Id 3000 occurs twice, as the dictionary's
    // enumeration at 2 and as its integer at 5, so an entry cannot be picked by its id alone.
    EXPECT_EQ(ids, (std::vector<int>{1000, 2000, 3000, 5000, 6000, 3000, 6700}));
    EXPECT_EQ(list.at(0).at("kind"), "enumeration");
    EXPECT_EQ(list.at(0).at("name"), "Character Set:");
    EXPECT_EQ(list.at(0).at("valueSet"), false);
    EXPECT_EQ(list.at(0).at("choices").size(), 3u);
    // The whole object is compared, so a key added to a choice fails here as well.
    EXPECT_EQ(list.at(0).at("choices").at(2), json::parse(R"({"id":1150,"text":"ShiftJis"})"));
    const json& returns = list.at(3);
    EXPECT_EQ(returns.at("name"), "Extra Carriage Returns");
    // Has to stop the test when it fails, because the third member is read next.
    ASSERT_EQ(returns.at("members").size(), 3u);
    EXPECT_EQ(returns.at("members").at(2).at("id"), 5300);
    EXPECT_EQ(returns.at("members").at(2).at("name"), "Use Typographer's Quotes");
    EXPECT_EQ(returns.at("members").at(2).at("initial"), true);
    EXPECT_EQ(list.at(4).at("members").at(1).at("value"), 3);
    EXPECT_EQ(list.at(5).at("kind"), "integer");
    EXPECT_EQ(list.at(5).at("value"), -1);
    EXPECT_EQ(list.at(0).at("flag"), "--charset");
    // The key must be there with a JSON null; if it were missing, at() would throw. The flag
    // belongs to the other entry with id 3000, at position 5.
    EXPECT_EQ(list.at(2).at("flag"), nullptr) << "--dictionary sets the integer 3000";
    EXPECT_EQ(list.at(5).at("flag"), "--dictionary");
    // The option starts switched on (`initial` is true), so its flag is the one that switches it
    // off.
    EXPECT_EQ(returns.at("members").at(2).at("flag"), "--no-typographers-quotes");
    EXPECT_EQ(list.at(6).at("flag"), nullptr);
  }
}

TEST(CvhostSummary, ReportsWhatTheImportDid) {
  RunResult result = RunCvhost({"import", SamplePath("utf16be-bom.txt"), "--format", "summary",
                                "--charset", "Unicode UTF16", "--platform", "Macintosh"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Values that change from run to run or with the location of the samples, such as the time, the
  // throughput and the file's path, are left out and only their labels are looked for.
  for (const char* line :
       {"file:             ", "size:             300 bytes", "CanRead:          text",
        "encoding:         UTF-16 (stored little-endian), code page 54 (Unicode)",
        "byte-order mark:  FE FF (UTF-16 big-endian)", "  Character Set [1000]: \"Unicode UTF16\"",
        "  Platform [2000]: \"Macintosh\"", "  Remove at End of Every Line [5100]: off",
        "positions:        bytes", "child stories:    1",
        "bytes read:       301 bytes by the import (from Init on)", "bytes stored:     290 bytes",
        "time:             ", "throughput:       ", "result:           imported"}) {
    EXPECT_THAT(result.out, HasSubstr(line));
  }

  // A file that is not text is still imported with --force, and the summary has to say so. With
  // --no-options there is no preference list, and the text is read as code page 27, ANSI.
  RunResult bare = RunCvhost(
      {"import", SamplePath("binary.bin"), "--format", "summary", "--no-options", "--force"});
  ASSERT_EQ(bare.exitStatus, 0) << bare.err;
  EXPECT_THAT(bare.out, HasSubstr("CanRead:          not text (imported because of --force)"));
  EXPECT_THAT(bare.out, HasSubstr("options in force: none (Init got no preference list)"));
  EXPECT_THAT(bare.out, HasSubstr("encoding:         code-page text, code page 27 (ANSI)"));
}

TEST(CvhostSummary, JsonGivesTheSameReportAsOneObject) {
  RunResult result = RunCvhost({"import", SamplePath("utf16be-bom.txt"), "--format", "summary",
                                "--json", "--platform", "macintosh", "--charset", "Unicode UTF16"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  json summary = json::parse(result.out);
  EXPECT_EQ(summary.at("file"), SamplePath("utf16be-bom.txt"));
  EXPECT_EQ(summary.at("size"), 300);
  EXPECT_EQ(summary.at("canRead"), true);
  EXPECT_EQ(summary.at("encoding"), 1);
  EXPECT_EQ(summary.at("codePage"), 54);
  EXPECT_EQ(summary.at("byteOrderMark"), "FE FF (UTF-16 big-endian)");
  EXPECT_EQ(summary.at("childStories"), 1);
  EXPECT_EQ(summary.at("bytesRead"), 301);
  EXPECT_EQ(summary.at("bytesStored"), 290);
  EXPECT_EQ(summary.at("imported"), true);
  EXPECT_EQ(summary.at("errorCode"), 0);
  EXPECT_TRUE(summary.at("seconds").is_number());
  // Stays null if no option has id 2000, and then at("value") below throws and fails the test.
  json platform;
  for (const json& option : summary.at("options")) {
    if (option.at("id") == 2000) platform = option;
  }
  // The platform was given as "macintosh"; the report shows the choice's own spelling.
  EXPECT_EQ(platform.at("value"), "Macintosh");

  RunResult bare = RunCvhost(
      {"import", SamplePath("crlf.txt"), "--format", "summary", "--json", "--no-options"});
  ASSERT_EQ(bare.exitStatus, 0) << bare.err;
  // With --no-options the value is null, not an empty list: the same state that the text summary
  // words as "Init got no preference list".
  EXPECT_EQ(json::parse(bare.out).at("options"), nullptr);
}

// A file that gives no result of its own (it cannot be read, it is not text) has an object with
// its error in a JSON output, in its place among the others.
TEST(CvhostJson, AFileWithoutAResultGetsItsErrorInTheOutputInOrder) {
  const std::string text = SamplePath("crlf.txt");
  const std::string missing = SamplePath("missing.txt");
  const std::string binary = SamplePath("binary.bin");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::vector<int> statuses;  // of each object, 0 for a result
  };
  // A readable file comes after the failing ones, so a run that stops at the first failure gives
  // too few objects. The summary rows fail with 2 and 3 and exit with 2, so the exit status is
  // neither the highest nor the last file's. The row with -j 2 expects the same order as the one
  // without.
  const std::vector<Case> cases = {
      {"check", {"check", "--json", text, missing, text}, 2, {0, 2, 0}},
      {"summary",
       {"import", "--format", "summary", "--json", text, missing, binary, text},
       2,
       {0, 2, 3, 0}},
      {"summary, -j 2",
       {"import", "--format", "summary", "--json", "-j", "2", text, missing, binary, text},
       2,
       {0, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = RunCvhost(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_THAT(result.err, HasSubstr("cannot open '" + missing + "'"));
    const std::vector<json> objects = ParseJsonLines(result.out);
    // Must end the test on a mismatch, since the loop below indexes `statuses` and `files` by
    // object.
    ASSERT_EQ(objects.size(), c.statuses.size()) << result.out;
    // The files are the last arguments, as many as there are statuses: the check row has 5
    // arguments and 3 statuses, so its files start at index 2. New rows must keep the files at the
    // end.
    const std::vector<std::string> files(c.arguments.end() - static_cast<long>(c.statuses.size()),
                                         c.arguments.end());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(objects[i].at("file"), files[i]);
      if (c.statuses[i] == 0) {
        // A result is told from an error by the absence of "status", not by a status of 0.
        EXPECT_FALSE(objects[i].contains("status"));
        continue;
      }
      EXPECT_EQ(objects[i].at("status"), c.statuses[i]);
      const std::string message = objects[i].at("message");
      // The object's message is the same text that standard error shows behind "cvhost: ", as a
      // line's end.
      EXPECT_THAT(result.err, HasSubstr("cvhost: " + message + "\n"));
    }
  }
}

}  // namespace
}  // namespace cvtest
