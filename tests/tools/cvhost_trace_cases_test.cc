// Trace cases: an input, the import options and the expected JSON Lines trace of
// `cvhost import NAME.in --format trace --force OPTIONS`. Runs the shared examples (when the
// shared directory is there) and the project's own cases in trace_cases/; traces are compared
// as parsed JSON, event by event.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

TEST(CvhostTraceCases, OptionsLinesSplitAsAShellWould) {
  EXPECT_EQ(SplitWords(""), std::vector<std::string>{});
  EXPECT_EQ(SplitWords("--charset \"Unicode UTF16\"  --platform Macintosh\n"),
            (std::vector<std::string>{"--charset", "Unicode UTF16", "--platform", "Macintosh"}));
  EXPECT_EQ(SplitWords("--charset 'Windows CE' x''"),
            (std::vector<std::string>{"--charset", "Windows CE", "x"}));
}

}  // namespace
}  // namespace cvtest
