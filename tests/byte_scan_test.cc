// Each fast byte search against its plain twin: every byte value at every
// offset of a 64-byte block, in windows of every length, and random buffers.
// Every buffer is a heap block of exactly its size, so that the sanitizer
// build catches a load that reads past either end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "ast.h"
#include "byte_scan.h"
#include "lexer_markup.h"
#include "xref.h"

namespace {

namespace Fast = ByteScan::Fast;
namespace Plain = ByteScan::Plain;

// A copy of text in a heap block of exactly its size.
class Exact {
 public:
  explicit Exact(std::string_view text) : bytes_(new char[text.size()]), n_(text.size()) {
    std::memcpy(bytes_.get(), text.data(), n_);
  }
  const char* begin() const { return bytes_.get(); }
  const char* end() const { return bytes_.get() + n_; }
  std::string_view view() const { return std::string_view(bytes_.get(), n_); }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t n_;
};

std::string shown(std::string_view text) {
  std::ostringstream out;
  for (unsigned char c : text) {
    if (c >= 0x21 && c <= 0x7e) out << c;
    else out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
  }
  return out.str();
}

// Calls compare(buffer) for the byte b at offset k of a block of 64 fillers,
// in every window [s, 64) and [0, e) that holds it, for every b and k.
// compare returns "" when the twins agree, else what differs; the first
// disagreement ends the test.
template <class Compare>
void everyByteEveryOffset(char filler, Compare compare) {
  for (int b = 0; b < 256; ++b) {
    for (size_t k = 0; k < 64; ++k) {
      std::array<char, 64> block;
      block.fill(filler);
      block[k] = static_cast<char>(b);
      const std::string_view all(block.data(), block.size());
      const auto check = [&](std::string_view window) {
        const std::string fault = compare(Exact(window));
        if (fault.empty()) return true;
        ADD_FAILURE() << "byte 0x" << std::hex << b << std::dec << " at " << k << " of \""
                      << shown(window) << "\": " << fault;
        return false;
      };
      for (size_t s = 0; s <= k; ++s)
        if (!check(all.substr(s))) return;
      for (size_t e = k + 1; e < 64; ++e)
        if (!check(all.substr(0, e))) return;
    }
  }
}

// Random buffers of fixed seeds: mostly letters, with runs of the bytes the
// searches look for, so that both long plain runs and dense hits occur.
std::string randomText(std::mt19937& rng) {
  static constexpr std::string_view kOften = "*_~#$%&{}^<>\\[]|\t`@:\";= \n";
  std::uniform_int_distribution<size_t> length(0, 3000), pick(0, 99), any(0, 255);
  std::string text(length(rng), 'a');
  for (char& c : text) {
    const size_t p = pick(rng);
    if (p < 70) c = static_cast<char>('a' + p % 26);
    else if (p < 85) c = kOften[p % kOften.size()];
    else if (p < 92) c = static_cast<char>(0xc3 + p % 2);  // lead bytes of Latin letters
    else c = static_cast<char>(any(rng));
  }
  return text;
}

template <class Compare>
void randomBuffers(Compare compare) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const std::string text = randomText(rng);
    std::uniform_int_distribution<size_t> at(0, text.size());
    for (int round = 0; round < 50; ++round) {
      size_t from = at(rng), to = at(rng);
      if (from > to) std::swap(from, to);
      const std::string fault = compare(Exact(std::string_view(text).substr(from, to - from)));
      if (!fault.empty()) {
        ADD_FAILURE() << "seed " << seed << ", bytes " << from << " to " << to << ": " << fault;
        return;
      }
    }
  }
}

template <class T>
std::string differs(const T& fast, const T& plain) {
  if (fast == plain) return std::string();
  std::ostringstream out;
  out << "fast " << fast << ", plain " << plain;
  return out.str();
}

// Each search as a comparison of the twins on one buffer.
std::string printableEnds(const Exact& b) {
  for (unsigned char top : {0x20, 0x5a, 0x5f, 0x7a, 0x7c, 0x7e}) {
    const std::string fault = differs(Fast::printableEnd(b.begin(), b.end(), top) - b.begin(),
                                      Plain::printableEnd(b.begin(), b.end(), top) - b.begin());
    if (!fault.empty()) return "top 0x" + std::to_string(top) + ": " + fault;
  }
  return std::string();
}

std::string feedCounts(const Exact& b) {
  return differs(Fast::countFeeds(b.begin(), b.end()), Plain::countFeeds(b.begin(), b.end()));
}

std::string markupMasks(const Exact& b) {
  const size_t n = b.view().size();
  // The starts that move the last short block across the 16-byte loads.
  for (size_t at : {size_t{0}, size_t{1}, size_t{7}, size_t{15}, size_t{16}, size_t{17}, size_t{33},
                    n > 0 ? n - 1 : 0, n}) {
    if (at > n) continue;
    const std::string fault = differs(Fast::markupMask(b.view(), at), Plain::markupMask(b.view(), at));
    if (!fault.empty()) return "from " + std::to_string(at) + ": " + fault;
  }
  return std::string();
}

std::string firstHighs(const Exact& b) {
  const size_t n = b.view().size();
  for (size_t from : {size_t{0}, size_t{3}, size_t{8}, size_t{17}, n}) {
    if (from > n) continue;
    const std::string fault = differs(Fast::firstHigh(b.view(), from), Plain::firstHigh(b.view(), from));
    if (!fault.empty()) return "from " + std::to_string(from) + ": " + fault;
  }
  return std::string();
}

std::string firstOfs(const Exact& b) {
  // The marks of a bibliography body, and a set of NUL, high bytes and a letter.
  const std::array<std::array<char, 4>, 2> sets = {{{'\n', '{', '}', ':'}, {'\0', '\x80', '\xff', 'q'}}};
  for (const auto& s : sets) {
    const std::string fault = differs(Fast::firstOf(b.begin(), b.end(), s[0], s[1], s[2], s[3]) - b.begin(),
                                      Plain::firstOf(b.begin(), b.end(), s[0], s[1], s[2], s[3]) - b.begin());
    if (!fault.empty()) return "set \"" + shown(std::string_view(s.data(), 4)) + "\": " + fault;
  }
  return std::string();
}

std::string escapeChecks(const Exact& b) {
  const size_t n = b.view().size();
  const std::string fault = differs(Fast::noEscapeButBar(b.begin(), n), Plain::noEscapeButBar(b.begin(), n));
  if (!fault.empty()) return "escapes: " + fault;
  return differs(Fast::noCellMarkupButBar(b.begin(), n), Plain::noCellMarkupButBar(b.begin(), n));
}

TEST(ByteScan, PrintableEndEveryByteEveryOffset) {
  everyByteEveryOffset(' ', printableEnds);  // the lowest byte of every range
}

TEST(ByteScan, CountFeedsEveryByteEveryOffset) {
  everyByteEveryOffset('a', feedCounts);
  everyByteEveryOffset('\n', feedCounts);
}

TEST(ByteScan, CountFeedsOfLongRunsOfFeeds) {
  // More feeds per byte lane than a lane holds: the lanes must be summed in time.
  for (size_t n : {size_t{16 * 255}, size_t{16 * 255 + 1}, size_t{16 * 256 + 9}, size_t{3 * 16 * 255 + 23}}) {
    const Exact feeds(std::string(n, '\n'));
    EXPECT_EQ(n, Fast::countFeeds(feeds.begin(), feeds.end())) << n;
    EXPECT_EQ(n, Plain::countFeeds(feeds.begin(), feeds.end())) << n;
  }
}

TEST(ByteScan, MarkupMaskEveryByteEveryOffset) {
  everyByteEveryOffset('a', markupMasks);
}

TEST(ByteScan, FirstHighEveryByteEveryOffset) {
  everyByteEveryOffset('a', firstHighs);
}

TEST(ByteScan, FirstOfEveryByteEveryOffset) {
  everyByteEveryOffset('x', firstOfs);
}

TEST(ByteScan, NoEscapeButBarEveryByteEveryOffset) {
  everyByteEveryOffset('a', escapeChecks);
}

TEST(ByteScan, RandomBuffers) {
  randomBuffers(printableEnds);
  randomBuffers(feedCounts);
  randomBuffers(markupMasks);
  randomBuffers(firstHighs);
  randomBuffers(firstOfs);
  randomBuffers(escapeChecks);
}

// The byte sets against the conversions they stand for.
TEST(ByteScan, EscapedBytesAreTheOnesAnEscapeChanges) {
  for (int c = 1; c < 0x80; ++c) {
    std::string out = "x";  // a quote looks at the byte before it
    Markup::appendEscaped(out, static_cast<char>(c));
    EXPECT_EQ(ByteScan::kEscaped[c] != 0, out != std::string("x") + static_cast<char>(c)) << "byte " << c;
  }
}

TEST(ByteScan, BytesOutsideTheMarkupSetPassAsTheyAre) {
  // A piece without a byte of the set is taken as its own LaTeX, so every
  // byte the conversion reads as markup must be in it. Each context, with
  // "%" standing for the byte, makes markup of some byte of the set.
  const std::string contexts[] = {"a%b", "%x%y", "%%x%%y", "%fig:x", "http%//x.org", "%1]"};
  for (int c = 0; c < 0x80; ++c) {
    if (ByteScan::kMarkup[c]) continue;
    for (std::string text : contexts) {
      std::replace(text.begin(), text.end(), '%', static_cast<char>(c));
      Xref::Registry registry;
      EXPECT_EQ(text, Markup::renderLine(registry, text)) << "byte " << c;
      bool open = false;
      EXPECT_EQ(text, Markup::renderListText(registry, text, open)) << "byte " << c;
    }
  }
}

}  // namespace
