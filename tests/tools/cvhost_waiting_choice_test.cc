// The default character set of a file whose head is ASCII alone: its import starts with the
// reader's default and chooses at its first byte from 0x80, starting again where the choice
// reads otherwise. What it writes is what the choice made before the import gives: the trace
// makes that choice first (as the Microsoft-ABI cvhost.exe does), and `check` names it. So the
// text equals that of the set named, the notes and --strict's findings those of the trace's
// import, the summary that of the set named but for the line that says how it was chosen, which
// `check` gives; with every clean-up option, into one output, a file and processes.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/slice_size.h"
#include "tests/tools/cvhost_process.h"

namespace cvtest {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t kHead = 64 * 1024;  // the detection's first window

// Lines of ASCII prose with CR LF, runs of spaces, a tab, a backslash and a tilde (which some
// multi-byte sets once read otherwise).
std::string Ascii(std::size_t size, int seed = 0) {
  std::string text;
  for (int line = seed; text.size() < size; ++line) {
    text += "line " + std::to_string(line) + " of plain words,   spaced\tand C:\\path~x";
    text += line % 7 == 0 ? "\r\n\r\n" : "\r\n";
  }
  text.resize(size);
  return text;
}

std::string Repeat(const std::string& piece, std::size_t size) {
  std::string text;
  while (text.size() < size)
    text += piece;
  return text;
}

// The character set the choice made before the import sets: the trace's first line names it,
// else the reader's default stays.
std::string ChosenFirst(const std::string& file) {
  const RunResult trace = RunCvhost({"import", file, "--format", "trace"});
  const std::vector<nlohmann::json> lines = ParseJsonLines(trace.out);
  if (lines.empty() || !lines[0].contains("charset")) return "ANSI";
  return lines[0]["charset"]["name"].get<std::string>();
}

// A summary in JSON (as a string when it is none).
nlohmann::json Parsed(const std::string& json) {
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  return parsed.is_object() ? parsed : nlohmann::json(json);
}

// The same without what differs from run to run and the line on the choice.
nlohmann::json Steady(const std::string& json) {
  nlohmann::json parsed = Parsed(json);
  if (parsed.is_object()) {
    parsed.erase("seconds");
    parsed.erase("charset");
  }
  return parsed;
}

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

struct Input {
  std::string name;
  std::string bytes;
};

// ASCII from the head on, and what follows it: every kind of text the choice may meet, at the
// head's end, at a slice's end and beside it, in a CR LF pair's neighbourhood.
std::vector<Input> Inputs() {
  const std::size_t slice = plaintext::kSliceBytes;
  // The first slice ends after the head, and the one after it.
  const std::size_t sliceEnd = (kHead / slice + 1) * slice;
  const std::string tail = Ascii(3000, 5);
  const std::string utf8 = Repeat("caf\xc3\xa9 na\xc3\xafve \xd0\xbf\xd1\x80\xd0\xb8\r\n", 30000);
  const std::string cp1252 = Repeat("caf\xe9 na\xefve \x93quoted\x94 \x96 fin\r\n", 30000);
  // "Не удалось открыть файл" in KOI8-R, "ファイルを開けません" in Shift-JIS.
  const std::string koi8 = Repeat(
      "\xee\xc5 \xd5\xc4\xc1\xcc\xcf\xd3\xd8 \xcf\xd4\xcb\xd2\xd9\xd4\xd8 \xc6\xc1\xca\xcc\r\n",
      30000);
  const std::string shiftJis =
      Repeat("\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1\r\n",
             30000);
  std::vector<Input> inputs = {
      {"ascii", Ascii(200'000)},
      {"utf8", Ascii(100'000) + utf8},
      {"utf8-at-head-end", Ascii(kHead) + utf8},
      {"utf8-at-slice-end", Ascii(sliceEnd) + "\xc3\xa9" + tail},
      {"utf8-after-slice-end", Ascii(sliceEnd + 1) + "\xc3\xa9" + tail},
      {"utf8-before-slice-end", Ascii(sliceEnd - 1) + "\xc3\xa9" + tail},
      {"utf8-at-second-slice-end", Ascii(sliceEnd + slice) + "\xc3\xa9" + tail},
      {"cr-lf-around", Ascii(sliceEnd - 1) + "\r\xc3\xa9\n\r\n" + tail},
      {"cr-at-slice-end", Ascii(sliceEnd - 1) + "\r\n\xe9\r" + tail},
      {"spaces-at-slice-end", Ascii(sliceEnd - 4) + "      \xe9   \r\n\r\n\r\n" + tail},
      {"utf8-ill-formed", Ascii(100'000) + utf8 + "\xff" + utf8},
      {"utf8-cut", Ascii(100'000) + utf8 + "\xe2\x82"},
      {"utf8-control-inside", Ascii(100'000) + Repeat("caf\xc3\x0c\xa9 ", 5000) + tail},
      {"cp1252", Ascii(100'000) + cp1252},
      {"cp1252-undefined", Ascii(100'000) + "x\x81y\r\n" + tail},
      {"koi8", Ascii(70'000) + koi8},
      {"shift-jis", Ascii(100'000) + shiftJis},
      {"iso-2022-jp", Ascii(150'000) + "\x1b$B\x46\x7c\x1b(B\r\n" + tail},
  };
  return inputs;
}

TEST(CvhostWaitingChoice, WritesWhatTheChoiceMadeFirstGives) {
  TemporaryDirectory directory;
  const std::vector<std::vector<std::string>> cleanUps = {
      {},
      {"--remove-line-end-returns"},
      {"--remove-paragraph-returns"},
      {"--spaces-to-tab", "2"},
      {"--remove-line-end-returns", "--remove-paragraph-returns", "--spaces-to-tab", "4"},
      {"--raw"},
      {"--line-ends", "crlf"},
  };
  for (const Input& input : Inputs()) {
    SCOPED_TRACE(input.name);
    const std::string file = directory.File(input.name + ".txt");
    WriteFile(file, input.bytes);
    const std::string chosen = ChosenFirst(file);
    for (const std::vector<std::string>& options : cleanUps) {
      SCOPED_TRACE(::testing::PrintToString(options));
      const RunResult automatic = RunCvhost(With({"import", file}, options));
      const RunResult named = RunCvhost(With({"import", file, "--charset", chosen}, options));
      EXPECT_EQ(automatic.exitStatus, 0) << automatic.err;
      EXPECT_EQ(named.exitStatus, 0) << named.err;
      EXPECT_TRUE(automatic.out == named.out) << "the text differs from the set named";
    }
    // The notes, and --strict's status and message, are those of the choice made first.
    const RunResult text = RunCvhost({"import", file});
    EXPECT_EQ(text.err, RunCvhost({"import", file, "--format", "trace"}).err);
    const RunResult strict = RunCvhost({"import", file, "--strict"});
    const RunResult strictFirst = RunCvhost({"import", file, "--strict", "--format", "trace"});
    EXPECT_EQ(strict.exitStatus, strictFirst.exitStatus);
    EXPECT_EQ(strict.err, strictFirst.err);
    EXPECT_TRUE(strict.out == text.out) << "--strict changed the text";
    // The summary: as with the set named, and chosen as `check` says.
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--strict"}}) {
      const std::vector<std::string> summary = {"import", file, "--format", "summary", "--json"};
      const RunResult automatic = RunCvhost(With(summary, options));
      const RunResult named = RunCvhost(With(With(summary, {"--charset", chosen}), options));
      EXPECT_EQ(automatic.exitStatus, options.empty() ? 0 : strict.exitStatus);
      EXPECT_EQ(automatic.exitStatus, named.exitStatus);
      EXPECT_EQ(Steady(automatic.out), Steady(named.out));
      const nlohmann::json check = ParseJsonLines(RunCvhost({"check", "--json", file}).out).at(0);
      const nlohmann::json how = Parsed(automatic.out).value("charset", nlohmann::json());
      EXPECT_EQ(how, nlohmann::json({{"name", check["charset"]},
                                     {"detection", check["detection"]},
                                     {"confidence", check["confidence"]}}));
    }
    const RunResult summary = RunCvhost({"import", file, "--format", "summary"});
    const std::string checked = RunCvhost({"check", file}).out;
    const std::string said = file + ": text, ";
    ASSERT_EQ(checked.rfind(said, 0), 0u) << checked;
    EXPECT_THAT(summary.out,
                HasSubstr("\ncharset:          " +
                          checked.substr(said.size(), checked.size() - said.size() - 1)));
  }
}

// Into one output, a file, one file each and processes, the texts are those of the files
// imported one at a time; --strict keeps no file.
TEST(CvhostWaitingChoice, ManyFilesOneFileAndProcesses) {
  TemporaryDirectory directory;
  std::vector<std::string> files;
  std::string each;
  for (const Input& input : Inputs()) {
    if (input.name == "cp1252-undefined" || input.name == "utf8-cut" ||
        input.name == "utf8-ill-formed") {
      continue;  // --strict refuses them
    }
    files.push_back(directory.File(input.name + ".txt"));
    WriteFile(files.back(), input.bytes);
    each += RunCvhost({"import", files.back()}).out;
  }
  const std::string output = directory.File("out.txt");
  const std::vector<std::vector<std::string>> ways = {
      {}, {"-o", output}, {"-j", "3"}, {"-j", "3", "-o", output}, {"--strict", "-o", output}};
  for (const std::vector<std::string>& way : ways) {
    SCOPED_TRACE(::testing::PrintToString(way));
    const RunResult result = RunCvhost(With(With({"import"}, way), files));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string text =
        way.size() > 1 && way[way.size() - 2] == "-o" ? ReadFile(output) : result.out;
    EXPECT_TRUE(text == each) << "the texts differ from the files' one at a time";
  }
  const std::string outputs = directory.File("outputs");
  RunResult dir = RunCvhost(With({"import", "-j", "2", "--output-dir", outputs}, files));
  EXPECT_EQ(dir.exitStatus, 0) << dir.err;
  EXPECT_EQ(ReadFile(outputs + "/koi8.txt"), RunCvhost({"import", directory.File("koi8.txt")}).out);
  // --strict on a file that the choice made as it read finds ill-formed: status 5, no file.
  const std::string refused = directory.File("refused.txt");
  WriteFile(refused, Ascii(100'000) + "x\x81y\r\n");
  const std::string none = directory.File("none.txt");
  const RunResult strict = RunCvhost({"import", "--strict", "-o", none, files[1], refused});
  EXPECT_EQ(strict.exitStatus, 5);
  EXPECT_THAT(strict.err, HasSubstr("byte 100001"));
  EXPECT_FALSE(FileExists(none));
}

#ifndef _WIN32
// `cvhost import F | cat >> F` on a file whose choice starts the import again: F is read to the
// size it had, its text written once, and it is reported as changed.
TEST(CvhostWaitingChoice, AnInputThatGrowsAsItIsReadIsReportedWhenTheImportStartsAgain) {
  TemporaryDirectory directory;
  const std::string input = directory.File("growing.txt");
  const std::string bytes =
      Ascii(plaintext::kSliceBytes + kHead) + Repeat("caf\xc3\xa9 cr\xc3\xa8me\r\n", 8 << 20);
  WriteFile(input, bytes);
  const std::string text = RunCvhost({"import", input}).out;
  const std::string status = directory.File("status");
  const std::string script = "{ \"$0\" import \"$1\"; echo $? > \"$2\"; } | cat >> \"$1\"";
  const std::string command = "timeout 120 sh -c '" + script + "' " + CvhostPath() + " " + input +
                              " " + status + " 2>" + directory.File("err");
  const int ended = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << ended;
  EXPECT_EQ(ReadFile(status), "2\n");
  EXPECT_THAT(ReadFile(directory.File("err")), HasSubstr("changed while it was imported"));
  EXPECT_TRUE(ReadFile(input) == bytes + text) << "not the input and its text once";
}
#endif

}  // namespace
}  // namespace cvtest
