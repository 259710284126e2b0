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

/// Every line of a text, without its line feed; no empty last line after a
/// final line feed.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace Text
