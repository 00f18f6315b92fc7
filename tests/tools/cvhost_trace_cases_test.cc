// Trace cases: an input, the import options and the expected JSON Lines trace of
// `cvhost import NAME.in --format trace --force OPTIONS`. Runs the shared examples (when the
// shared directory is there) and the project's own cases in trace_cases/; traces are compared
// as parsed JSON, event by event. And the table of command lines (command_lines.txt) that the
// trace build cvhost.exe must treat as cvhost does, with the status each gives here.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "options/catalogue_names.h"
#include "tests/tools/cvhost_process.h"

namespace cvtest {
namespace {

// Splits an options line as a shell would: blanks separate words; quotes group them.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : line) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Runs every case in `directory`; returns how many there were.
int RunCases(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".args") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    SCOPED_TRACE(directory + "/" + name);
    std::string base = directory + "/" + name;
    std::vector<std::string> arguments = {"import", base + ".in", "--format", "trace", "--force"};
    for (const std::string& word : SplitWords(ReadFile(base + ".args")))
      arguments.push_back(word);
    RunResult result = RunCvhost(arguments);
    std::vector<nlohmann::json> expected = ParseJsonLines(ReadFile(base + ".jsonl"));
    std::vector<nlohmann::json> actual = ParseJsonLines(result.out);
    if (expected.empty()) {
      ADD_FAILURE() << "no expected trace";
      continue;
    }
    int expectedStatus = expected.back().value("errorCode", 0) == 0 ? 0 : 4;
    EXPECT_EQ(result.exitStatus, expectedStatus) << result.err;
    EXPECT_EQ(actual.size(), expected.size());
    // The first line carries the format's version, which the expected traces leave out.
    if (!actual.empty()) {
      EXPECT_EQ(actual.front().value("version", 0), 1);
      actual.front().erase("version");
    }
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
      EXPECT_EQ(actual[i], expected[i]) << "event " << i;
    }
  }
  return static_cast<int>(names.size());
}

TEST(CvhostTraceCases, SharedExamples) {
  std::string directory = std::string(CV_SHARED_DIR) + "/examples/trace";
  if (!std::filesystem::is_directory(directory)) GTEST_SKIP() << "no " << directory;
  EXPECT_GT(RunCases(directory), 0);
}

TEST(CvhostTraceCases, ProjectCases) {
  EXPECT_GE(RunCases(CV_TRACE_CASES_DIR), 4);
}

struct CommandLine {
  int status;
  std::string input;  // in samples/
  std::vector<std::string> options;
  std::optional<int> codePage;  // --charset NAME: the code page of the name's entry
};

// The lines of command_lines.txt, then --charset with every name that `cvhost charsets --json`
// lists (as written and in upper case) on samples/ansi.txt, as tests/msvc/compare_traces.py
// runs them.
std::vector<CommandLine> CommandLines() {
  std::vector<CommandLine> lines;
  std::istringstream table(ReadFile(CV_COMMAND_LINES));
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words = SplitWords(line);
    if (words.size() < 2) {
      ADD_FAILURE() << "a line without a status and an input: " << line;
      continue;
    }
    lines.push_back(
        {std::stoi(words[0]), words[1], {words.begin() + 2, words.end()}, std::nullopt});
  }
  for (const nlohmann::json& entry : ParseJsonLines(RunCvhost({"charsets", "--json"}).out)) {
    std::vector<std::pair<std::string, bool>> names = {{entry["name"], true}};
    for (const nlohmann::json& alias : entry["aliases"])
      names.emplace_back(alias, true);
    for (const nlohmann::json& variant : entry["variants"]) {
      names.emplace_back(variant["name"],
                         variant["effect"].get<std::string>().rfind("refused", 0) != 0);
    }
    for (const auto& [name, taken] : names) {
      std::string upper = name;
      for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const std::string& given : {name, upper}) {
        std::optional<int> codePage;
        if (taken) codePage = entry["codePage"].get<int>();
        lines.push_back({taken ? 0 : 1, "ansi.txt", {"--charset", given}, codePage});
      }
    }
  }
  return lines;
}

TEST(CvhostCommandLines, EachGivesItsStatusAndEveryCharsetNameItsEntry) {
  const std::vector<CommandLine> lines = CommandLines();
  EXPECT_GT(std::count_if(lines.begin(), lines.end(),
                          [](const CommandLine& line) { return line.codePage.has_value(); }),
            2 * plaintext::kCatalogueNameCount);
  for (const CommandLine& line : lines) {
    SCOPED_TRACE(line.input + " " + ::testing::PrintToString(line.options));
    std::vector<std::string> arguments = {"import", SamplePath(line.input), "--format", "trace",
                                          "--force"};
    arguments.insert(arguments.end(), line.options.begin(), line.options.end());
    RunResult result = RunCvhost(arguments);
    EXPECT_EQ(result.exitStatus, line.status) << result.err;
    if (line.status != 0) {
      EXPECT_EQ(result.out, "");
      continue;
    }
    std::vector<nlohmann::json> events = ParseJsonLines(result.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["event"], "canRead");
    EXPECT_EQ(events.back()["event"], "end");
    if (line.codePage) {
      // The run of the first story says the code page of the entry that the name selects.
      EXPECT_THAT(result.out,
                  ::testing::HasSubstr("\"codePage\":" + std::to_string(*line.codePage) + ","));
    }
  }
}

TEST(CvhostTraceCases, OptionsLinesSplitAsAShellWould) {
  EXPECT_EQ(SplitWords(""), std::vector<std::string>{});
  EXPECT_EQ(SplitWords("--charset \"Unicode UTF16\"  --platform Macintosh\n"),
            (std::vector<std::string>{"--charset", "Unicode UTF16", "--platform", "Macintosh"}));
  EXPECT_EQ(SplitWords("--charset 'Windows CE' x''"),
            (std::vector<std::string>{"--charset", "Windows CE", "x"}));
}

}  // namespace
}  // namespace cvtest
