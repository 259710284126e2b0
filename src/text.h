#pragma once
// Small text helpers shared by the scanner, the generators and the checks.

#include <string>
#include <string_view>
#include <vector>

namespace Text {

/// Whitespace of the "C" locale, whatever the environment's locale.
constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The lines of a block body that hold something: every non-empty line that
/// ends with a line feed, and the last line (the one before the closing
/// bracket) only when it holds more than blanks.
std::vector<std::string> nonEmptyLines(const std::string& body);

/// The same lines as views into body, handed to f one by one: nothing is
/// copied, which counts when the body is most of the document.
template <typename F>
void forEachNonEmptyLine(std::string_view body, F&& f) {
  size_t start = 0;
  for (size_t nl = body.find('\n'); nl != std::string_view::npos; nl = body.find('\n', start)) {
    if (nl > start) f(body.substr(start, nl - start));
    start = nl + 1;
  }
  if (body.find_first_not_of(kBlanks, start) != std::string_view::npos) f(body.substr(start));
}

/// Every line of a text, without its line feed; no empty last line after a
/// final line feed.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace Text
