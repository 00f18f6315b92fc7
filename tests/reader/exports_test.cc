// The module exports its entry point and ICVStringPtr's inline members, and nothing else.
#include <cstdio>
#include <set>
#include <string>

#include "gtest/gtest.h"

namespace {

std::set<std::string> ExportedSymbols(const std::string& path) {
  std::set<std::string> symbols;
  const std::string command = "nm -D --defined-only --demangle '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    // "<address> <type> <name>"
    const std::size_t first = text.find(' ');
    const std::size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second != std::string::npos) symbols.insert(text.substr(second + 1));
  }
  pclose(pipe);
  return symbols;
}

TEST(ModuleExports, OnlyEntryPointAndStringPointerMembers) {
  const std::set<std::string> symbols = ExportedSymbols(CV_MODULE_PATH);
  ASSERT_FALSE(symbols.empty()) << "nm found no symbols in " << CV_MODULE_PATH;
  EXPECT_TRUE(symbols.count("GetReader"));
  const std::set<std::string> stringPointerMembers = {
      "ICVStringPtr::ICVStringPtr()",
      "ICVStringPtr::ICVStringPtr(ICVString*)",
      "ICVStringPtr::ICVStringPtr(ICVStringPtr const&)",
      "ICVStringPtr::~ICVStringPtr()",
      "ICVStringPtr::GetPtr() const",
      "ICVStringPtr::operator ICVString*() const",
      "ICVStringPtr::operator->() const",
      "ICVStringPtr::operator*() const",
      "ICVStringPtr::CopyString(ICVString const&)",
      "ICVStringPtr::operator==(ICVString const*) const",
  };
  for (const std::string& member : stringPointerMembers) {
    EXPECT_TRUE(symbols.count(member)) << "not exported: " << member;
  }
  for (const std::string& symbol : symbols) {
    EXPECT_TRUE(symbol == "GetReader" || stringPointerMembers.count(symbol))
        << "exported but should not be: " << symbol;
  }
}

}  // namespace
