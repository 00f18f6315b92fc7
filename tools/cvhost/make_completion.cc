// Makes cvhost's bash completion from its template (cvhost.bash.in) and the option table: the
// commands, the options that take a value, what each value completes to (its words, files,
// directories, character-set names, or nothing for a number) and each command's options. Run
// by the build:
//   make_completion TEMPLATE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/cvhost/option_table.h"

namespace {

using cvhost::OptionKind;
using cvhost::OptionRow;

// "--jobs" or "-j | --jobs", as a case pattern.
std::string Pattern(const OptionRow& row) {
  std::string pattern = row.flag;
  if (row.shortFlag[0] != '\0') pattern = std::string(row.shortFlag) + " | " + pattern;
  return pattern;
}

// The case arm of an option that takes a value: what the value completes to.
std::string ValueCase(const OptionRow& row) {
  std::string body;
  switch (row.kind) {
    case OptionKind::kWord:
      body = std::string("      mapfile -t COMPREPLY < <(compgen -W \"") + row.words +
             "\" -- \"$cur\")\n";
      break;
    case OptionKind::kCharset:
      body =
          "      _cvhost_reply_quoted \"$cur\" < <(_cvhost_charset_names \"${COMP_WORDS[0]}\")\n";
      break;
    case OptionKind::kPath:
      body = std::string("      compopt -o filenames 2>/dev/null\n") +
             "      mapfile -t COMPREPLY < <(compgen " +
             (std::string(row.valueName) == "DIR" ? "-d" : "-f") + " -- \"$cur\")\n";
      break;
    case OptionKind::kNumber:
    case OptionKind::kSwitch:
      break;
  }
  return "    " + Pattern(row) + ")\n" + body + "      return\n      ;;\n";
}

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_completion TEMPLATE OUTPUT\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  if (!in) {
    std::cerr << "make_completion: cannot read " << argv[1] << "\n";
    return 1;
  }

  std::string commands, valueOptions, valueCases, commandOptions, charsetWords;
  for (const cvhost::CommandName& command : cvhost::kCommandNames) {
    commands += (commands.empty() ? "" : " ") + std::string(command.name);
    if (command.bit == 0) continue;
    std::string options = "--help";
    for (const OptionRow& row : cvhost::kOptionTable) {
      if ((row.commands & command.bit) == 0) continue;
      if (row.shortFlag[0] != '\0') options += std::string(" ") + row.shortFlag;
      options += std::string(" ") + row.flag;
    }
    commandOptions += std::string("    ") + command.name + ") options=\"" + options + "\" ;;\n";
  }
  std::string seen = " ";
  for (const OptionRow& row : cvhost::kOptionTable) {
    if (row.kind == OptionKind::kSwitch || seen.find(" " + Pattern(row) + " ") != std::string::npos)
      continue;
    seen += Pattern(row) + " ";
    if (row.shortFlag[0] != '\0')
      valueOptions += (valueOptions.empty() ? "" : " ") + std::string(row.shortFlag);
    valueOptions += (valueOptions.empty() ? "" : " ") + std::string(row.flag);
    valueCases += ValueCase(row);
    if (row.kind == OptionKind::kCharset) charsetWords = row.words;
  }
  if (!valueCases.empty()) valueCases.pop_back();
  if (!commandOptions.empty()) commandOptions.pop_back();

  std::string text = read.str();
  text = Replaced(text, "@COMMANDS@", commands);
  text = Replaced(text, "@VALUE_OPTIONS@", valueOptions);
  text = Replaced(text, "@VALUE_CASES@", valueCases);
  text = Replaced(text, "@COMMAND_OPTIONS@", commandOptions);
  text = Replaced(text, "@CHARSET_WORDS@", charsetWords);
  // Every mark is filled: an "@NAME@" left over is one the generator does not know.
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    const std::size_t end = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", at + 1);
    if (end != std::string::npos && end > at + 1 && text[end] == '@') {
      std::cerr << "make_completion: unknown mark " << text.substr(at, end - at + 1) << "\n";
      return 1;
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "make_completion: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
