#include <gtest/gtest.h>

#include <string>

#include "text.h"

namespace {

std::string encoded(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
  }
  out += static_cast<char>(0x80 | (c & 0x3f));
  return out;
}

TEST(Utf8, EveryCodePointBeyondAsciiDecodes) {
  for (char32_t c = 0x80; c <= 0x10ffff; ++c) {
    if (c == 0xd800) c = 0xe000;  // no surrogate is a character
    const std::string bytes = encoded(c) + "x";
    const Text::Utf8 u = Text::decodeUtf8(bytes, 0);
    if (u.code != c || u.length != bytes.size() - 1) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " gives U+"
                    << static_cast<unsigned>(u.code) << std::dec << ", " << u.length << " bytes";
      return;
    }
  }
}

TEST(Utf8, IllFormedSequencesAreNone) {
  const char* const cases[] = {
      "\x80", "\xbf", "\xc0\xaf", "\xc1\xbf",      // a continuation, overlong two bytes
      "\xe0\x9f\xbf", "\xf0\x8f\xbf\xbf",          // overlong three and four bytes
      "\xed\xa0\x80", "\xed\xbf\xbf",              // surrogates
      "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff",  // past U+10FFFF
      "\xc3", "\xe2\x82", "\xf0\x9f\x98",          // cut short by the end
      "\xc3(", "\xe2(\xac", "\xe2\x82(", "\xf0\x9f(\x80",  // cut short by a byte that continues nothing
  };
  for (const char* c : cases) EXPECT_EQ(0u, Text::decodeUtf8(c, 0).length) << c;
  // The end of the view ends the sequence, whatever the bytes after it.
  EXPECT_EQ(0u, Text::decodeUtf8(std::string_view("\xc3\xa9", 1), 0).length);
  EXPECT_EQ(2u, Text::decodeUtf8(std::string_view("a\xc3\xa9", 3), 1).length);
}

}  // namespace
