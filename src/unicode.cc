/*
 * Turns characters beyond ASCII into LaTeX in two independent ways. For running text, note()
 * accumulates flags in a Characters object and fontCode() later turns them into preamble lines, so
 * it must be called after the last text is noted: what comes later is missing from its result. For
 * code blocks, codeCharacters() keeps no state and returns the replacements for one text. Both
 * decode UTF-8 with the same helper and share the math table; only the code block path also
 * consults the table of text commands.
 */
#include "unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "byte_scan.h"
#include "text.h"

namespace Unicode {


namespace {

// Characters that the T1 and TS1 encodings do not hold: the Greek letters and
// the symbols of measurements, set in math.
struct Mapped {
  // A Unicode code point, not the UTF-8 bytes; decoded text is compared with it directly.
  char32_t code;
  const char* latex;
};
// The position of an entry is its identity: mapped_used_ is indexed by it, mapIndex() stores it
// plus one, and fontCode() writes its lines in this order. Entries may be added anywhere, but each
// code should occur once, since the index would keep only the last of two.
constexpr Mapped kMap[] = {
    {0x0391, "A"}, {0x0392, "B"}, {0x0393, "\\ensuremath{\\Gamma}"}, {0x0394, "\\ensuremath{\\Delta}"},
    {0x0395, "E"}, {0x0396, "Z"}, {0x0397, "H"}, {0x0398, "\\ensuremath{\\Theta}"},
    {0x0399, "I"}, {0x039A, "K"}, {0x039B, "\\ensuremath{\\Lambda}"}, {0x039C, "M"},
    {0x039D, "N"}, {0x039E, "\\ensuremath{\\Xi}"}, {0x039F, "O"}, {0x03A0, "\\ensuremath{\\Pi}"},
    {0x03A1, "P"}, {0x03A3, "\\ensuremath{\\Sigma}"}, {0x03A4, "T"}, {0x03A5, "\\ensuremath{\\Upsilon}"},
    {0x03A6, "\\ensuremath{\\Phi}"}, {0x03A7, "X"}, {0x03A8, "\\ensuremath{\\Psi}"},
    {0x03A9, "\\ensuremath{\\Omega}"},
    {0x03B1, "\\ensuremath{\\alpha}"}, {0x03B2, "\\ensuremath{\\beta}"}, {0x03B3, "\\ensuremath{\\gamma}"},
    {0x03B4, "\\ensuremath{\\delta}"}, {0x03B5, "\\ensuremath{\\varepsilon}"}, {0x03B6, "\\ensuremath{\\zeta}"},
    {0x03B7, "\\ensuremath{\\eta}"}, {0x03B8, "\\ensuremath{\\theta}"}, {0x03B9, "\\ensuremath{\\iota}"},
    {0x03BA, "\\ensuremath{\\kappa}"}, {0x03BB, "\\ensuremath{\\lambda}"}, {0x03BC, "\\ensuremath{\\mu}"},
    {0x03BD, "\\ensuremath{\\nu}"}, {0x03BE, "\\ensuremath{\\xi}"}, {0x03BF, "o"},
    {0x03C0, "\\ensuremath{\\pi}"}, {0x03C1, "\\ensuremath{\\rho}"}, {0x03C2, "\\ensuremath{\\varsigma}"},
    {0x03C3, "\\ensuremath{\\sigma}"}, {0x03C4, "\\ensuremath{\\tau}"}, {0x03C5, "\\ensuremath{\\upsilon}"},
    {0x03C6, "\\ensuremath{\\varphi}"}, {0x03C7, "\\ensuremath{\\chi}"}, {0x03C8, "\\ensuremath{\\psi}"},
    {0x03C9, "\\ensuremath{\\omega}"},
    {0x2190, "\\ensuremath{\\leftarrow}"}, {0x2192, "\\ensuremath{\\rightarrow}"},
    {0x2194, "\\ensuremath{\\leftrightarrow}"}, {0x21D2, "\\ensuremath{\\Rightarrow}"},
    {0x2202, "\\ensuremath{\\partial}"}, {0x2206, "\\ensuremath{\\Delta}"}, {0x2207, "\\ensuremath{\\nabla}"},
    {0x2211, "\\ensuremath{\\sum}"}, {0x2212, "\\ensuremath{-}"}, {0x2218, "\\ensuremath{\\circ}"},
    {0x221A, "\\ensuremath{\\surd}"}, {0x221D, "\\ensuremath{\\propto}"}, {0x221E, "\\ensuremath{\\infty}"},
    {0x2229, "\\ensuremath{\\cap}"}, {0x222A, "\\ensuremath{\\cup}"}, {0x222B, "\\ensuremath{\\int}"},
    {0x2248, "\\ensuremath{\\approx}"}, {0x2260, "\\ensuremath{\\neq}"}, {0x2261, "\\ensuremath{\\equiv}"},
    {0x2264, "\\ensuremath{\\leq}"}, {0x2265, "\\ensuremath{\\geq}"}, {0x22C5, "\\ensuremath{\\cdot}"},
};

// Text characters that T1 and TS1 hold but listings, which reads bytes,
// cannot take as they are: the commands that write them.
constexpr Mapped kTextCommands[] = {
    {0x00A2, "\\textcent{}"}, {0x00A5, "\\textyen{}"}, {0x00A9, "\\textcopyright{}"},
    {0x00AA, "\\textordfeminine{}"}, {0x00AB, "\\guillemotleft{}"}, {0x00AC, "\\textlnot{}"},
    {0x00AE, "\\textregistered{}"}, {0x00B1, "\\textpm{}"}, {0x00B2, "\\texttwosuperior{}"},
    {0x00B3, "\\textthreesuperior{}"}, {0x00B5, "\\textmu{}"}, {0x00B6, "\\P{}"},
    {0x00B9, "\\textonesuperior{}"}, {0x00BA, "\\textordmasculine{}"},
    {0x00BB, "\\guillemotright{}"}, {0x00BC, "\\textonequarter{}"}, {0x00BD, "\\textonehalf{}"},
    {0x00BE, "\\textthreequarters{}"}, {0x00D7, "\\texttimes{}"}, {0x00F7, "\\textdiv{}"},
    {0x0106, "\\'C"}, {0x0107, "\\'c"}, {0x010C, "\\v{C}"}, {0x010D, "\\v{c}"},
    {0x0118, "\\k{E}"}, {0x0119, "\\k{e}"}, {0x011A, "\\v{E}"}, {0x011B, "\\v{e}"},
    {0x011E, "\\u{G}"}, {0x011F, "\\u{g}"}, {0x0104, "\\k{A}"}, {0x0105, "\\k{a}"},
    {0x0131, "\\i{}"}, {0x0141, "\\L{}"}, {0x0142, "\\l{}"}, {0x0143, "\\'N"},
    {0x0144, "\\'n"}, {0x0150, "\\H{O}"}, {0x0151, "\\H{o}"}, {0x0158, "\\v{R}"},
    {0x0159, "\\v{r}"}, {0x015A, "\\'S"}, {0x015B, "\\'s"}, {0x015E, "\\c{S}"},
    {0x015F, "\\c{s}"}, {0x0160, "\\v{S}"}, {0x0161, "\\v{s}"}, {0x0170, "\\H{U}"},
    {0x0171, "\\H{u}"}, {0x0179, "\\'Z"}, {0x017A, "\\'z"}, {0x017B, "\\.Z"},
    {0x017C, "\\.z"}, {0x017D, "\\v{Z}"}, {0x017E, "\\v{z}"}, {0x2013, "\\textendash{}"},
    {0x2014, "\\textemdash{}"}, {0x2018, "\\textquoteleft{}"}, {0x2019, "\\textquoteright{}"},
    {0x201C, "\\textquotedblleft{}"}, {0x201D, "\\textquotedblright{}"},
    {0x201E, "\\quotedblbase{}"}, {0x2022, "\\textbullet{}"}, {0x2026, "\\textellipsis{}"},
    {0x2030, "\\textperthousand{}"}, {0x2122, "\\texttrademark{}"},
};

// The range also spans code points without an entry in kMap, such as the accented 0x03AC. They
// still bring in the alphabet, but get no declaration of their own.
bool isGreek(char32_t code) { return code >= 0x0391 && code <= 0x03C9; }

// The entry of kMap for each code point up to the last one it holds, plus
// one; 0 for none. Text in any language is full of letters beyond ASCII: each
// is looked up once, not compared with every entry.
const std::vector<uint8_t>& mapIndex() {
  // An entry number is stored in one byte with 0 reserved for "none", so the largest position plus
  // one has to fit in a uint8_t.
  static_assert(std::size(kMap) < 255);
  static const std::vector<uint8_t> index = [] {
    char32_t last = 0;
    for (const Mapped& m : kMap) last = std::max(last, m.code);
    // The highest code is 0x22C5, so the table has 8902 bytes, and a lookup needs a bounds check
    // first.
    std::vector<uint8_t> t(last + 1, 0);
    // 0x0393 is the third entry, at position 2, and is stored as 3.
    for (size_t m = 0; m < std::size(kMap); ++m) t[kMap[m].code] = static_cast<uint8_t>(m + 1);
    return t;
  }();
  return index;
}

}  // namespace

// One flag for each entry of kMap, sized here because noteAt() writes by position without growing
// the vector.
Characters::Characters() : mapped_used_(std::size(kMap), false) {}

inline size_t Characters::noteAt(std::string_view text, size_t i) {
  // The scanner let only well-formed UTF-8 through; a byte of anything else
  // would be one character beyond ASCII.
  const Text::Utf8 u = Text::decodeUtf8(text, i);
  // A malformed sequence has length 0; counting it as 1 keeps the loop in note() moving. Its code
  // is then 0, which matches no entry, so it only sets beyond_ascii_.
  const size_t len = u.length != 0 ? u.length : 1;
  const char32_t code = u.code;
  // Returning before the flag is set lets a text whose only such characters are these two marks
  // keep an empty preamble.
  if (code == 0xA1 || code == 0xBF) return len;
  beyond_ascii_ = true;
  // A Greek letter brings the whole alphabet: LaTeX upper-cases running
  // heads and small capitals on its own.
  if (isGreek(code)) {
    // The whole alphabet is marked at the first Greek letter, so the later ones skip the pass over
    // the table.
    if (!greek_used_) {
      greek_used_ = true;
      for (size_t m = 0; m < std::size(kMap); ++m)
        if (isGreek(kMap[m].code)) mapped_used_[m] = true;
    }
    return len;
  }
  const std::vector<uint8_t>& index = mapIndex();
  // Codes past the table, such as emoji, fail the size test and are not looked up. The arrow
  // 0x2192 has an entry, and the minus one turns its stored number back into a position in
  // mapped_used_.
  if (code < index.size() && index[code] != 0) mapped_used_[index[code] - 1] = true;
  return len;
}

// Flags are only ever set, so calls add up, and noting the same text twice changes nothing.
void Characters::note(std::string_view text) {
  // A block of plain ASCII, which most text is, is passed at once.
  for (size_t i = ByteScan::firstHigh(text, 0); i < text.size(); i = ByteScan::firstHigh(text, i))
    i += noteAt(text, i);
}

// A document with "é" but no mapped character gets the two package lines alone; one with an arrow
// also gets \DeclareUnicodeCharacter{2192}{\ensuremath{\rightarrow}}.
std::string Characters::fontCode() const {
  if (!beyond_ascii_) return std::string();
  std::string out = "\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n";
  for (size_t m = 0; m < std::size(kMap); ++m) {
    if (!mapped_used_[m]) continue;
    // Holds seven digits and the terminator; the codes in kMap need four, padded with zeros as in
    // 03B1.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(kMap[m].code));
    out += std::string("\\DeclareUnicodeCharacter{") + hex + "}{" + kMap[m].latex + "}\n";
  }
  return out;
}

// Each character beyond ASCII is compared with both tables in full, unlike in noteAt(), which goes
// through the index. The returned command pointers refer to string literals and stay valid after
// the call.
std::vector<std::pair<std::string, const char*>> codeCharacters(const std::string& text) {
  std::vector<std::pair<std::string, const char*>> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) continue;
    const Text::Utf8 u = Text::decodeUtf8(text, i);
    const size_t len = u.length != 0 ? u.length : 1;
    const char32_t code = u.code;
    const std::string bytes = text.substr(i, len);
    // The loop adds the last one itself: for the three bytes of an arrow i moves by two here, so
    // the continuation bytes are not decoded as characters.
    i += len - 1;
    const char* latex = nullptr;
    for (const Mapped& m : kMap)
      if (m.code == code) latex = m.latex;
    // No code is in both tables, so this pass never replaces a command found by the first.
    for (const Mapped& m : kTextCommands)
      if (m.code == code) latex = m.latex;
    // Characters in neither table, such as "é", are left out of the result, and so are malformed
    // bytes, whose code is 0.
    if (latex == nullptr) continue;
    bool seen = false;
    // A linear search is enough: the list can't grow beyond the entries of the two tables, and
    // appending only unseen bytes keeps the order of first appearance.
    for (const auto& f : found) seen = seen || f.first == bytes;
    if (!seen) found.emplace_back(bytes, latex);
  }
  return found;
}

}  // namespace Unicode
