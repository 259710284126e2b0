#pragma once
// Small text helpers shared by the scanner, the generators and the checks.

#include <string>
#include <string_view>
#include <vector>

namespace Text {

/// A block header ("caption;style;options", "kind;option;option") split at its
/// first two semicolons: a third one and the rest stay in the last field.
struct HeaderFields {
  std::string_view first, second, third;
};
/// The next ";" from `from` outside brackets: a citation "[@a; @b]" in a
/// caption keeps its semicolon. npos when there is none.
constexpr size_t fieldEnd(std::string_view header, size_t from) {
  int depth = 0;
  for (size_t i = from; i < header.size(); ++i) {
    if (header[i] == '[') ++depth;
    if (header[i] == ']' && depth > 0) --depth;
    if (header[i] == ';' && depth == 0) return i;
  }
  return std::string_view::npos;
}

constexpr HeaderFields headerFields(std::string_view header) {
  HeaderFields f;
  const size_t one = fieldEnd(header, 0);
  f.first = header.substr(0, one);
  if (one == std::string_view::npos) return f;
  const size_t two = header.find(';', one + 1);
  f.second = header.substr(one + 1, two == std::string_view::npos ? two : two - one - 1);
  if (two != std::string_view::npos) f.third = header.substr(two + 1);
  return f;
}

/// Whitespace of the "C" locale, whatever the environment's locale.
constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The text without its leading and trailing blanks (isBlank).
constexpr std::string_view trimmed(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

/// One character of UTF-8 text.
struct Utf8 {
  char32_t code;
  size_t length;  ///< of its sequence; 0 where no well-formed one starts
};

/// The well-formed UTF-8 sequence of two to four bytes that starts at s[i]
/// (the scanner's U8: no overlong form, no surrogate, nothing past U+10FFFF).
/// A byte after s[i] is read only while the ones before it continue the
/// sequence, and none past the end of s.
constexpr Utf8 decodeUtf8(std::string_view s, size_t i) {
  const size_t left = s.size() - i;
  const auto at = [&](size_t k) { return k < left ? static_cast<unsigned char>(s[i + k]) : 0u; };
  const auto tail = [](unsigned b) { return b >= 0x80 && b <= 0xbf; };
  const unsigned c = at(0);
  if (c >= 0xc2 && c <= 0xdf) {
    const unsigned b1 = at(1);
    if (!tail(b1)) return {0, 0};
    return {static_cast<char32_t>((c & 0x1f) << 6 | (b1 & 0x3f)), 2};
  }
  if (c >= 0xe0 && c <= 0xef) {
    const unsigned b1 = at(1);
    if (b1 < (c == 0xe0 ? 0xa0u : 0x80u) || b1 > (c == 0xed ? 0x9fu : 0xbfu)) return {0, 0};
    const unsigned b2 = at(2);
    if (!tail(b2)) return {0, 0};
    return {static_cast<char32_t>((c & 0x0f) << 12 | (b1 & 0x3f) << 6 | (b2 & 0x3f)), 3};
  }
  if (c >= 0xf0 && c <= 0xf4) {
    const unsigned b1 = at(1);
    if (b1 < (c == 0xf0 ? 0x90u : 0x80u) || b1 > (c == 0xf4 ? 0x8fu : 0xbfu)) return {0, 0};
    const unsigned b2 = at(2);
    if (!tail(b2)) return {0, 0};
    const unsigned b3 = at(3);
    if (!tail(b3)) return {0, 0};
    return {static_cast<char32_t>((c & 0x07) << 18 | (b1 & 0x3f) << 12 | (b2 & 0x3f) << 6 | (b3 & 0x3f)), 4};
  }
  return {0, 0};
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
