#pragma once
// The byte searches of the hot loops, each written twice: Plain looks at one
// byte at a time, Fast at sixteen (SSE2) or eight (a 64-bit word). Both are
// always compiled, so that the tests can hold one against the other on every
// byte; FOLIO_FAST_SCAN (a CMake option, on by default) picks the one the
// program calls. A Fast function gives exactly what its Plain twin gives.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifndef FOLIO_FAST_SCAN
#define FOLIO_FAST_SCAN 1
#endif

namespace ByteScan {

/// The bytes that may start inline markup in running text (an emphasis
/// marker, an escape, a command word, a span, a link, a citation, a
/// reference, a TAB); runs of all other bytes are copied as they are.
constexpr std::string_view kMarkupBytes = "*_~#$%&{}^<>\\[|\t`@:\"";
/// The bytes that running text does not copy as they are when it escapes a
/// character (AuxFuncs::appendEscaped).
constexpr std::string_view kEscapedBytes = "#$%&_{}^~<>\\|\"";

/// A table of the 256 byte values, 1 for the bytes of set: a byte each, so
/// that the lookups of several bytes may be or-ed.
using ByteTable = std::array<uint8_t, 256>;
constexpr ByteTable byteTable(std::string_view set) {
  ByteTable t{};
  for (char c : set) t[static_cast<unsigned char>(c)] = 1;
  return t;
}

/// The bytes that make a table cell more than escaped text: the escaped ones
/// and those that start a span, a citation, a link or a reference.
constexpr std::string_view kCellMarkupBytes = "#$%&_{}^~<>\\|\"[`@:";

constexpr ByteTable kMarkup = byteTable(kMarkupBytes);
constexpr ByteTable kEscaped = byteTable(kEscapedBytes);
constexpr ByteTable kCellMarkup = byteTable(kCellMarkupBytes);

/// The bytes that markupMask marks: every byte of kMarkupBytes and a few that
/// prose rarely holds (control bytes, ";", "=", "]", DEL), which fall in with
/// them once bit 5 is set and so cost no instruction of their own. A marked
/// byte that starts no markup only ends a plain run early.
constexpr bool markupCandidate(unsigned char c) {
  const unsigned y = c | 0x20u;  // "[\]^_" fall together with "{|}~", "@" with "`"
  return c == '\t' || y == '*' || (y >= '"' && y <= '&') || (y >= ':' && y <= '>') || y == '`' ||
         (y > 'z' && y < 0x80);
}

constexpr ByteTable kMarkupCandidate = [] {
  ByteTable t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = markupCandidate(static_cast<unsigned char>(c));
  return t;
}();

static_assert([] {
  for (char c : kMarkupBytes)
    if (!markupCandidate(static_cast<unsigned char>(c))) return false;
  return true;
}(), "markupMask would skip a byte that starts markup");

namespace Plain {

/// The first byte in [p, end) outside 0x20 to top (at most 0x7e), or end.
inline const char* printableEnd(const char* p, const char* end, unsigned char top) {
  while (p != end && static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) <= top)
    ++p;
  return p;
}

/// The line feeds in [p, end).
inline size_t countFeeds(const char* p, const char* end) {
  size_t n = 0;
  for (; p != end; ++p) n += *p == '\n';
  return n;
}

/// A bit for each byte of text[at, at + 64) that is a markup candidate
/// (bit k for text[at + k]); none past the end of the text.
inline uint64_t markupMask(std::string_view text, size_t at) {
  const size_t n = std::min<size_t>(64, text.size() - at);
  uint64_t bits = 0;
  for (size_t k = 0; k < n; ++k)
    bits |= static_cast<uint64_t>(kMarkupCandidate[static_cast<unsigned char>(text[at + k])]) << k;
  return bits;
}

/// The first byte of 0x80 or more at or after text[from], or the text's size.
inline size_t firstHigh(std::string_view text, size_t from) {
  while (from < text.size() && static_cast<unsigned char>(text[from]) < 0x80) ++from;
  return from;
}

/// The first byte in [p, end) that is a, b, c or d, or end.
inline const char* firstOf(const char* p, const char* end, char a, char b, char c, char d) {
  while (p != end && *p != a && *p != b && *p != c && *p != d) ++p;
  return p;
}

/// True when none of the n bytes at p is one of kEscapedBytes but the bar.
inline bool noEscapeButBar(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != '|' && kEscaped[static_cast<unsigned char>(p[i])]) return false;
  return true;
}

/// True when none of the n bytes at p is one of kCellMarkupBytes but the bar.
inline bool noCellMarkupButBar(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != '|' && kCellMarkup[static_cast<unsigned char>(p[i])]) return false;
  return true;
}

}  // namespace Plain

// Each function as its Plain twin above.
namespace Fast {

namespace Word {
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;
constexpr bool kLittle = std::endian::native == std::endian::little;

inline uint64_t load(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The high bit of each zero byte of w. A byte above a zero one may be marked
// too (the borrow), so only the lowest mark tells a position.
constexpr uint64_t zeros(uint64_t w) { return (w - kOnes) & ~w & kHigh; }

// The index of the byte of the lowest mark.
inline size_t firstMarked(uint64_t marks) { return static_cast<size_t>(std::countr_zero(marks)) / 8; }
}  // namespace Word

#if defined(__SSE2__)
namespace Sse {
inline __m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline unsigned mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

// A bit for each of the 16 bytes at p that is a markup candidate.
inline unsigned markupBits(const char* p) {
  const __m128i v = load(p);
  const __m128i y = _mm_or_si128(v, _mm_set1_epi8(0x20));
  // Biased so that lo is the least signed byte, a range takes one compare.
  const auto in_range = [y](int lo, int hi) {
    const __m128i x = _mm_add_epi8(y, _mm_set1_epi8(static_cast<char>(-128 - lo)));
    return _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(-128 + hi - lo + 1)));
  };
  __m128i s = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(y, _mm_set1_epi8('*')));
  s = _mm_or_si128(s, in_range('"', '&'));
  s = _mm_or_si128(s, in_range(':', '>'));
  s = _mm_or_si128(s, _mm_cmpeq_epi8(y, _mm_set1_epi8('`')));
  s = _mm_or_si128(s, _mm_cmpgt_epi8(y, _mm_set1_epi8('z')));  // signed: no byte of 0x80 or more
  return mask(s);
}
}  // namespace Sse
#endif

inline const char* printableEnd(const char* p, const char* end, unsigned char top) {
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1f), above = _mm_set1_epi8(static_cast<char>(top + 1));
  while (end - p >= 16) {
    const __m128i v = Sse::load(p);
    const unsigned out = ~Sse::mask(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above))) & 0xffff;
    if (out != 0) return p + std::countr_zero(out);
    p += 16;
  }
#endif
  if constexpr (Word::kLittle) {
    // The lowest byte out of the range is marked exactly: no borrow or
    // carry comes from the bytes in the range below it.
    const uint64_t over = Word::kOnes * static_cast<uint64_t>(127 - top);
    while (end - p >= 8) {
      const uint64_t w = Word::load(p);
      const uint64_t out = ((w - Word::kOnes * 0x20) | (w + over) | w) & Word::kHigh;
      if (out != 0) return p + Word::firstMarked(out);
      p += 8;
    }
  }
  return Plain::printableEnd(p, end, top);
}

inline size_t countFeeds(const char* p, const char* end) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    // A count per byte lane, summed before a lane could pass 255.
    __m128i lanes = _mm_setzero_si128();
    for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(Sse::load(p), feed));
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
  for (; end - p >= 8; p += 8) {
    const uint64_t x = Word::load(p) ^ (Word::kOnes * '\n');  // a zero byte where a feed was
    // 0x80 in each zero byte, exactly (no borrow); their sum through one multiplication.
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    n += static_cast<size_t>(((zero >> 7) * Word::kOnes) >> 56);
  }
  return n + Plain::countFeeds(p, end);
}

inline uint64_t markupMask(std::string_view text, size_t at) {
#if defined(__SSE2__)
  const size_t n = text.size(), left = n - at;
  const char* const p = text.data() + at;
  uint64_t bits = 0;
  size_t k = 0;
  for (; k < 64 && left - k >= 16; k += 16) bits |= static_cast<uint64_t>(Sse::markupBits(p + k)) << k;
  if (k == 64 || k == left) return bits;
  // The last short block as the last 16 bytes of the text; no load may read
  // past the text, so a text shorter than that is copied out.
  const size_t rest = left - k;
  unsigned tail;
  if (n >= 16) {
    tail = Sse::markupBits(text.data() + n - 16) >> (16 - rest);
  } else {
    char pad[16] = {};  // a NUL is no candidate
    std::memcpy(pad, p + k, rest);
    tail = Sse::markupBits(pad);
  }
  return bits | static_cast<uint64_t>(tail) << k;
#else
  return Plain::markupMask(text, at);
#endif
}

inline size_t firstHigh(std::string_view text, size_t from) {
  const size_t n = text.size();
  const char* const s = text.data();
#if defined(__SSE2__)
  for (; from + 16 <= n; from += 16)
    if (const unsigned high = Sse::mask(Sse::load(s + from)); high != 0)
      return from + static_cast<size_t>(std::countr_zero(high));
#endif
  if constexpr (Word::kLittle) {
    for (; from + 8 <= n; from += 8)
      if (const uint64_t high = Word::load(s + from) & Word::kHigh; high != 0)
        return from + Word::firstMarked(high);
  }
  return Plain::firstHigh(text, from);
}

inline const char* firstOf(const char* p, const char* end, char a, char b, char c, char d) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
  while (end - p >= 16) {
    const __m128i v = Sse::load(p);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd)));
    if (const unsigned bits = Sse::mask(hit); bits != 0) return p + std::countr_zero(bits);
    p += 16;
  }
#endif
  if constexpr (Word::kLittle) {
    const auto spread = [](char x) { return Word::kOnes * static_cast<unsigned char>(x); };
    const uint64_t wa = spread(a), wb = spread(b), wc = spread(c), wd = spread(d);
    for (; end - p >= 8; p += 8) {
      const uint64_t w = Word::load(p);
      const uint64_t marks = Word::zeros(w ^ wa) | Word::zeros(w ^ wb) | Word::zeros(w ^ wc) | Word::zeros(w ^ wd);
      if (marks != 0) return p + Word::firstMarked(marks);
    }
  }
  return Plain::firstOf(p, end, a, b, c, d);
}

inline bool noEscapeButBar(const char* p, size_t n) {
  // Comparisons, not a lookup, so that the compiler checks many bytes at
  // once: text with such bytes is rare.
  uint8_t found = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(p[i]);
    // " # $ % &   < >   \ ^ _   { } ~
    found |= static_cast<uint8_t>(static_cast<uint8_t>(c - 0x22) < 5) | static_cast<uint8_t>((c | 2) == 0x3E) |
             static_cast<uint8_t>((static_cast<uint8_t>(c - 0x5C) < 4) & (c != 0x5D)) |
             static_cast<uint8_t>((static_cast<uint8_t>(c - 0x7B) < 4) & (c != 0x7C));
  }
  return found == 0;
}

inline bool noCellMarkupButBar(const char* p, size_t n) {
  uint8_t found = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(p[i]);
    // " # $ % &   :   < >   @ `   [ \ ^ _   { } ~
    found |= static_cast<uint8_t>(static_cast<uint8_t>(c - 0x22) < 5) | static_cast<uint8_t>(c == 0x3A) | static_cast<uint8_t>((c | 2) == 0x3E) |
             static_cast<uint8_t>((c | 0x20) == 0x60) |
             static_cast<uint8_t>((static_cast<uint8_t>(c - 0x5B) < 5) & (c != 0x5D)) |
             static_cast<uint8_t>((static_cast<uint8_t>(c - 0x7B) < 4) & (c != 0x7C));
  }
  return found == 0;
}

}  // namespace Fast

#if FOLIO_FAST_SCAN
namespace Picked = Fast;
#else
namespace Picked = Plain;
#endif
using Picked::countFeeds;
using Picked::firstHigh;
using Picked::firstOf;
using Picked::markupMask;
using Picked::noCellMarkupButBar;
using Picked::noEscapeButBar;
using Picked::printableEnd;

inline size_t countFeeds(std::string_view s) { return countFeeds(s.data(), s.data() + s.size()); }

}  // namespace ByteScan
