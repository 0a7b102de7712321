// The command line: a command's operands and options, and the usage text.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace deftool {

struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // a flag maps to ""
  bool has(const std::string& option) const { return options.count(option) > 0; }
  std::string value(const std::string& option) const {
    auto it = options.find(option);
    return it == options.end() ? std::string() : it->second;
  }
};

// The words after the program's name, in UTF-8: on Windows from the command line as the user
// typed it (UTF-16), whatever the system's code page, elsewhere `argv` as it is.
std::vector<std::string> programArguments(int argc, char** argv);
// Makes standard output and error binary where the system would turn line ends into CR LF
// (Windows), so that what is written is what arrives.
void binaryStandardStreams();

// Splits `args` (the words after the command) into operands and options, in any order.
// `flags` take no value; `valued` take one, as "--name VALUE" or "--name=VALUE". "--" ends
// the options; "-" alone is an operand (standard input or output). Returns what is wrong, in
// a few words ("unknown option '--lang'", "--language needs a value", "--utf8 takes no value",
// "--code-page given twice"), or "".
std::string parseArguments(const std::vector<std::string>& args, const std::set<std::string>& flags,
                           const std::set<std::string>& valued, Arguments& out);

// A word of the command line as a message quotes it: printable, however it was typed.
std::string shownWord(const std::string& word);

// How to call deftool, with the rule for PO contexts.
extern const char* const kUsage;
// "deftool (Karvo Editor) 2.0".
extern const char* const kVersion;

}  // namespace deftool
