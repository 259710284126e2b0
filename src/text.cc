/*
 * Both splitters walk the text from one line feed to the next and return copies, one keeping empty
 * lines, the other dropping them.
 */
#include "text.h"

#include "byte_scan.h"

namespace Text {

std::vector<std::string> nonEmptyLines(const std::string& body) {
  std::vector<std::string> lines;
  lines.reserve(ByteScan::countFeeds(body) + 1);
  size_t start = 0;
  for (size_t nl = body.find('\n'); nl != std::string::npos; nl = body.find('\n', start)) {
    // "a\n\n  \n  " gives "a" and "  ": blanks ended by a line feed stay.
    if (nl > start) lines.push_back(body.substr(start, nl - start));
    start = nl + 1;
  }
  if (body.find_first_not_of(kBlanks, start) != std::string::npos)
    lines.push_back(body.substr(start));
  return lines;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // Passes the end after an unterminated last line, which ends the loop.
    start = end + 1;
  }
  return lines;
}

}  // namespace Text
