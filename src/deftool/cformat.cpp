/*
 * Turns a text's printf directives into a list of argument types, and compares two such lists to
 * tell whether a translation takes what its source takes. The reader walks the text once and
 * enters each argument through one closure, which keeps the numbering style and the next free
 * place. The first fault ends the reading with `valid` still false and the lists empty. The
 * comparison reads the translation the same way and words the first difference as a phrase to
 * follow a subject.
 */
#include "cformat.h"

#include <cstddef>

namespace deftool {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads digits at text[i] up to a '$': the argument number, or 0 where there is none (i then
// stays where it was).
std::size_t argumentNumber(std::string_view text, std::size_t& i) {
  // The bound keeps n below a million, so it can't overflow and a huge number can't make `take`
  // grow its lists without end.
  std::size_t j = i, n = 0;
  while (j < text.size() && isDigit(text[j]) && n < 100000) n = 10 * n + (text[j++] - '0');
  // In "%5d" no '$' follows the digits, so i stays and the 5 is read again as a width.
  if (j == i || j >= text.size() || text[j] != '$' || n == 0) return 0;
  i = j + 1;
  return n;
}

}  // namespace

CFormat readCFormat(std::string_view text) {
  CFormat f;
  // Arguments by number (from 1), and whether they are numbered at all (a string numbers all
  // of its arguments or none).
  std::vector<std::string> types, taken;
  int numbered = -1;  // unknown
  std::size_t next = 0;
  const auto fail = [&](const std::string& why) {
    f.fault = why;
    return f;
  };
  // Takes argument `number` (0: the next one) as `type`; false when that clashes.
  const auto take = [&](std::size_t number, const std::string& type, std::string_view as) {
    const int isNumbered = number != 0 ? 1 : 0;
    // The first argument taken, a '*' included, fixes the style for the whole text.
    if (numbered != -1 && numbered != isNumbered) return false;
    numbered = isNumbered;
    const std::size_t index = number != 0 ? number - 1 : next++;
    // A jump ahead leaves empty types behind, which the loop at the end reports unless later
    // directives fill them.
    if (index >= types.size()) {
      types.resize(index + 1);
      taken.resize(index + 1);
    }
    // An argument may be taken repeatedly as one type, as in "%1$d %1$d"; `taken` then keeps the
    // last directive.
    if (!types[index].empty() && types[index] != type) return false;
    types[index] = type;
    taken[index] = std::string(as);
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    const std::size_t start = i++;
    f.directives = true;
    // The loop's own step passes the second '%'. A lone '%' ending the text goes on to the fault
    // for a missing conversion.
    if (i < text.size() && text[i] == '%') continue;
    const std::size_t number = argumentNumber(text, i);
    while (i < text.size() && std::string_view("-+ #0'I").find(text[i]) != std::string_view::npos)
      ++i;
    // A width or precision of '*' takes an int argument of its own.
    const auto starOrDigits = [&]() {
      if (i < text.size() && text[i] == '*') {
        ++i;
        const std::size_t n = argumentNumber(text, i);
        return take(n, "int", "*");
      }
      while (i < text.size() && isDigit(text[i])) ++i;
      return true;
    };
    // Stars are taken before the value, as printf does: "%*d" makes argument 1 the width and
    // argument 2 the number.
    if (!starOrDigits()) return fail("an argument taken as two types or numbered and not");
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (!starOrDigits()) return fail("an argument taken as two types or numbered and not");
    }
    std::string size;
    while (i < text.size() && std::string_view("hlLqjzZt").find(text[i]) != std::string_view::npos)
      size += text[i++];
    // So "%qd" equals "%lld", and "%Lf" comes out as "long double".
    if (size == "q" || size == "L") size = "ll";
    if (size == "Z") size = "z";
    if (i >= text.size()) return fail("a directive without its conversion at its end");
    const char c = text[i];
    const std::string_view as = text.substr(start, i + 1 - start);
    // "%lu" gives "long unsigned int"; an unknown size such as "hhh" gives "", which becomes a
    // fault below.
    const auto sized = [&](std::string_view base) {
      static const char* const names[][2] = {
          {"hh", "char"},    {"h", "short"},  {"l", "long"},     {"ll", "long long"},
          {"j", "intmax_t"}, {"z", "size_t"}, {"t", "ptrdiff_t"}};
      for (const auto& [s, name] : names)
        if (size == s) return std::string(name) + " " + std::string(base);
      return size.empty() ? std::string(base) : std::string();
    };
    std::string type;
    if (c == 'd' || c == 'i')
      type = sized("int");
    else if (c == 'o' || c == 'u' || c == 'x' || c == 'X')
      type = sized("unsigned int");
    else if (std::string_view("eEfFgGaA").find(c) != std::string_view::npos)
      type = size.empty() || size == "l" ? "double" : size == "ll" ? "long double" : "";
    else if (c == 'c')
      type = size.empty() ? "char" : size == "l" ? "wide char" : "";
    else if (c == 's')
      type = size.empty() ? "string" : size == "l" ? "wide string" : "";
    else if (c == 'p')
      type = size.empty() ? "pointer" : "";
    else if (c == 'n')
      type = sized("int") + " pointer";
    else if (c == 'm' && size.empty())
      continue;  // glibc's error text: no argument
    // For 'n' the suffix is added even to an empty result, so a bad size shows there as "
    // pointer".
    if (type.empty() || type == " pointer")
      return fail("'" + std::string(as) + "', which is no directive");
    if (!take(number, type, as))
      return fail("'" + std::string(as) + "' takes an argument that is taken otherwise");
  }
  // "%2$s" alone leaves argument 1 without a type and fails here.
  for (std::size_t k = 0; k < types.size(); ++k)
    if (types[k].empty()) return fail("no directive takes argument " + std::to_string(k + 1));
  f.valid = true;
  f.types = std::move(types);
  f.taken = std::move(taken);
  return f;
}

// Expects a valid `source`, since a faulty one has empty lists. "%s %d" against "%2$d %1$s" gives
// "": both read as string, int.
std::string compareCFormat(const CFormat& source, std::string_view translation) {
  const CFormat t = readCFormat(translation);
  if (!t.valid) return "is no valid format string: " + t.fault;
  const std::size_t n = std::min(source.types.size(), t.types.size());
  for (std::size_t k = 0; k < n; ++k)
    if (source.types[k] != t.types[k])
      return "has '" + t.taken[k] + "' where the source has '" + source.taken[k] +
             "' for argument " + std::to_string(k + 1);
  // The first n arguments agree, so index n is the first one that only the longer list has.
  if (t.types.size() < source.types.size())
    return "lacks argument " + std::to_string(n + 1) + " ('" + source.taken[n] + "' in the source)";
  if (t.types.size() > source.types.size())
    return "takes argument " + std::to_string(n + 1) + " ('" + t.taken[n] +
           "'), which the source lacks";
  return {};
}

}  // namespace deftool
