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

// The characters of science that neither T1 nor TS1 holds: sub- and
// superscript digits and signs, primes, the litre, ticks and crosses. Each
// prints in running text and inside math alike.
constexpr Mapped kScience[] = {
    {0x2032, "\\ensuremath{{}^{\\prime}}"}, {0x2033, "\\ensuremath{{}^{\\prime\\prime}}"},
    {0x2034, "\\ensuremath{{}^{\\prime\\prime\\prime}}"},
    {0x2070, "\\TextOrMath{\\textsuperscript{0}}{{}^{0}}"},
    {0x2071, "\\TextOrMath{\\textsuperscript{i}}{{}^{i}}"},
    {0x2074, "\\TextOrMath{\\textsuperscript{4}}{{}^{4}}"},
    {0x2075, "\\TextOrMath{\\textsuperscript{5}}{{}^{5}}"},
    {0x2076, "\\TextOrMath{\\textsuperscript{6}}{{}^{6}}"},
    {0x2077, "\\TextOrMath{\\textsuperscript{7}}{{}^{7}}"},
    {0x2078, "\\TextOrMath{\\textsuperscript{8}}{{}^{8}}"},
    {0x2079, "\\TextOrMath{\\textsuperscript{9}}{{}^{9}}"},
    {0x207A, "\\TextOrMath{\\textsuperscript{+}}{{}^{+}}"},
    {0x207B, "\\TextOrMath{\\textsuperscript{\\ensuremath{-}}}{{}^{-}}"},
    {0x207C, "\\TextOrMath{\\textsuperscript{=}}{{}^{=}}"},
    {0x207D, "\\TextOrMath{\\textsuperscript{(}}{{}^{(}}"},
    {0x207E, "\\TextOrMath{\\textsuperscript{)}}{{}^{)}}"},
    {0x207F, "\\TextOrMath{\\textsuperscript{n}}{{}^{n}}"},
    {0x2080, "\\TextOrMath{\\textsubscript{0}}{{}_{0}}"},
    {0x2081, "\\TextOrMath{\\textsubscript{1}}{{}_{1}}"},
    {0x2082, "\\TextOrMath{\\textsubscript{2}}{{}_{2}}"},
    {0x2083, "\\TextOrMath{\\textsubscript{3}}{{}_{3}}"},
    {0x2084, "\\TextOrMath{\\textsubscript{4}}{{}_{4}}"},
    {0x2085, "\\TextOrMath{\\textsubscript{5}}{{}_{5}}"},
    {0x2086, "\\TextOrMath{\\textsubscript{6}}{{}_{6}}"},
    {0x2087, "\\TextOrMath{\\textsubscript{7}}{{}_{7}}"},
    {0x2088, "\\TextOrMath{\\textsubscript{8}}{{}_{8}}"},
    {0x2089, "\\TextOrMath{\\textsubscript{9}}{{}_{9}}"},
    {0x208A, "\\TextOrMath{\\textsubscript{+}}{{}_{+}}"},
    {0x208B, "\\TextOrMath{\\textsubscript{\\ensuremath{-}}}{{}_{-}}"},
    {0x208C, "\\TextOrMath{\\textsubscript{=}}{{}_{=}}"},
    {0x208D, "\\TextOrMath{\\textsubscript{(}}{{}_{(}}"},
    {0x208E, "\\TextOrMath{\\textsubscript{)}}{{}_{)}}"},
    {0x2113, "\\ensuremath{\\ell}"},
    {0x2713, "\\TextOrMath{\\ding{51}}{\\mbox{\\ding{51}}}"},
    {0x2714, "\\TextOrMath{\\ding{52}}{\\mbox{\\ding{52}}}"},
    {0x2717, "\\TextOrMath{\\ding{55}}{\\mbox{\\ding{55}}}"},
    {0x2718, "\\TextOrMath{\\ding{56}}{\\mbox{\\ding{56}}}"},
};

// Characters that T1 and TS1 print in running text, as text commands that
// math cannot take: inside math they get their math forms. Declared only
// for a document that writes them inside math.
constexpr Mapped kMathText[] = {
    {0x00AC, "\\TextOrMath{\\textlnot}{\\neg}"},
    {0x00B0, "\\TextOrMath{\\textdegree}{{}^{\\circ}}"},
    {0x00B1, "\\TextOrMath{\\textpm}{\\pm}"},
    {0x00B2, "\\TextOrMath{\\texttwosuperior}{{}^{2}}"},
    {0x00B3, "\\TextOrMath{\\textthreesuperior}{{}^{3}}"},
    {0x00B5, "\\TextOrMath{\\textmu}{\\mu}"},
    {0x00B7, "\\TextOrMath{\\textperiodcentered}{\\cdot}"},
    {0x00B9, "\\TextOrMath{\\textonesuperior}{{}^{1}}"},
    {0x00D7, "\\TextOrMath{\\texttimes}{\\times}"},
    {0x00F7, "\\TextOrMath{\\textdiv}{\\div}"},
    {0x2030, "\\TextOrMath{\\textperthousand}{\\mbox{\\textperthousand}}"},
};

// The letters of Latin Extended-A that T1 lacks, drawn from the glyphs it
// holds: a bar ruled across a letter, a middle dot set in or beside one, a
// capital set small, the long s of TS1. Each is one box whose text in the
// PDF is the letter itself (accsupp), so that it is found and copied as
// typed. Inside math a letter is text of the math size, ħ Planck's constant.
// A letter brings its case partner: LaTeX upper-cases running heads on its
// own, and ŉ upper-cases to ʼN.
enum Helper : unsigned { kBarred = 1, kDotted = 2, kSmall = 4, kLongS = 8 };
struct Letter {
  char32_t code;
  char32_t partner;  // 0 for none
  unsigned helpers;
  const char* latex;
  const char* math = "";  // empty: the text form
};
constexpr Letter kLetters[] = {
    {0x0126, 0x0127, kBarred, "\\foliobarred{H}{0}{100}{74}"},
    {0x0127, 0x0126, kBarred, "\\foliobarred{h}{-4}{60}{78}", "\\hbar"},
    {0x0138, 0, kSmall, "\\foliosmall{K}"},
    {0x013F, 0x0140, kDotted, "\\foliodotted{L}{55}"},
    {0x0140, 0x013F, 0, "l\\kern-.1em\\textperiodcentered\\kern-.1em"},
    {0x0149, 0x02BC, 0, "\\textquoteright n"},
    {0x0166, 0x0167, kBarred, "\\foliobarred{T}{28}{72}{44}"},
    {0x0167, 0x0166, kBarred, "\\foliobarred{t}{5}{75}{34}"},
    {0x017F, 0, kLongS, "\\foliolongs"},
    {0x02BC, 0, 0, "\\textquoteright"},
};

// The commands the lines of kLetters use, defined once before them.
constexpr const char* kLetterHelpers =
    "\\usepackage{accsupp}\n"
    "\\makeatletter\n"
    "\\newcommand*\\folio@box[2]{\\mbox{\\BeginAccSupp{method=hex,unicode,ActualText=#1}#2\\EndAccSupp{}}}\n"
    // The outer braces make the letter one subscript or superscript.
    "\\newcommand*\\folioletter[3]{{\\TextOrMath{\\folio@box{#1}{#2}}"
    "{\\ifx\\relax#3\\relax\\text{\\folio@box{#1}{#2}}\\else#3\\fi}}}\n";
struct HelperCode {
  Helper helper;
  const char* latex;
};
constexpr HelperCode kHelperCode[] = {
    // #1 with a bar from #2 to #3 percent of its width, at #4 percent of its
    // height (a small capital's too), slanted as the font is.
    {kBarred,
     "\\newcommand*\\foliobarred[4]{\\sbox\\z@{#1}\\dimen@\\dimexpr\\ht\\z@*#4/100\\relax"
     "\\rlap{\\kern\\dimexpr\\wd\\z@*#2/100+\\fontdimen\\@ne\\font*\\dimen@/65536\\relax"
     "\\vrule\\@height\\dimexpr\\dimen@+.1ex\\relax\\@depth-\\dimen@"
     "\\@width\\dimexpr\\wd\\z@*(#3-#2)/100\\relax}\\box\\z@}\n"},
    // #1 with a middle dot at #2 percent of its width.
    {kDotted,
     "\\newcommand*\\foliodotted[2]{\\sbox\\z@{#1}\\sbox\\tw@{\\textperiodcentered}"
     "\\rlap{\\kern\\dimexpr\\wd\\z@*#2/100-\\wd\\tw@/2"
     "+\\fontdimen\\@ne\\font*\\dimexpr.25em\\relax/65536\\relax\\box\\tw@}\\box\\z@}\n"},
    {kSmall, "\\newcommand*\\foliosmall[1]{{\\fontsize{\\dimexpr\\f@size pt*66/100}{\\z@}\\selectfont#1}}\n"},
    // Small capitals have no long s: an s there, as upper case has.
    {kLongS,
     "\\newcommand*\\foliolongs{\\begingroup\\fontencoding{TS1}\\selectfont"
     "\\iffontchar\\font115 \\char115 \\endgroup\\else\\endgroup s\\fi}\n"},
};

int letterOf(char32_t code) {
  if (code < kLetters[0].code || code > std::end(kLetters)[-1].code) return -1;
  for (size_t l = 0; l < std::size(kLetters); ++l)
    if (kLetters[l].code == code) return static_cast<int>(l);
  return -1;
}

// The characters beyond ASCII that LaTeX sets with T1, TS1 and its default
// math encodings (its .dfu files and utf8.def), besides those of the maps.
constexpr char32_t kLatexRanges[][2] = {
    {0x00A0, 0x0125}, {0x0128, 0x0137}, {0x0139, 0x013E}, {0x0141, 0x0148}, {0x014A, 0x0165}, {0x0168, 0x017E},
    {0x0192, 0x0192}, {0x01C4, 0x01D4}, {0x01E2, 0x01E3}, {0x01E6, 0x01EB}, {0x01F0, 0x01F0}, {0x01F4, 0x01F5},
    {0x0218, 0x021B}, {0x0232, 0x0233}, {0x0237, 0x0237}, {0x02C6, 0x02C7}, {0x02D8, 0x02D9}, {0x02DB, 0x02DD},
    {0x0E3F, 0x0E3F}, {0x1E02, 0x1E03}, {0x1E0D, 0x1E0D}, {0x1E1E, 0x1E21}, {0x1E25, 0x1E25}, {0x1E30, 0x1E31},
    {0x1E37, 0x1E37}, {0x1E43, 0x1E43}, {0x1E45, 0x1E45}, {0x1E47, 0x1E47}, {0x1E5B, 0x1E5B}, {0x1E63, 0x1E63},
    {0x1E6D, 0x1E6D}, {0x1E8E, 0x1E91}, {0x1E9E, 0x1E9E}, {0x1EF2, 0x1EF3}, {0x200C, 0x200C}, {0x2010, 0x2016},
    {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2031}, {0x2039, 0x203B},
    {0x203D, 0x203D}, {0x2044, 0x2044}, {0x204E, 0x204E}, {0x2052, 0x2052}, {0x20A1, 0x20A1}, {0x20A4, 0x20A4},
    {0x20A6, 0x20A6}, {0x20A9, 0x20A9}, {0x20AB, 0x20AC}, {0x20B1, 0x20B1}, {0x2103, 0x2103}, {0x2116, 0x2117},
    {0x211E, 0x211E}, {0x2120, 0x2120}, {0x2122, 0x2122}, {0x2126, 0x2127}, {0x212E, 0x212E}, {0x2190, 0x2193},
    {0x2329, 0x232A}, {0x2422, 0x2423}, {0x25E6, 0x25E6}, {0x25EF, 0x25EF}, {0x266A, 0x266A}, {0x27E8, 0x27E9},
    {0x3008, 0x3009}, {0xFB00, 0xFB06}, {0xFEFF, 0xFEFF},
};

template <size_t N>
int entryOf(const Mapped (&table)[N], char32_t code) {
  for (size_t m = 0; m < N; ++m)
    if (table[m].code == code && table[m].latex != nullptr) return static_cast<int>(m);
  return -1;
}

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

Characters::Characters()
    : mapped_used_(std::size(kMap), false),
      science_used_(std::size(kScience), false),
      math_text_used_(std::size(kMathText), false),
      letters_used_(std::size(kLetters), false) {}

inline size_t Characters::noteAt(std::string_view text, size_t i) {
  // The scanner let only well-formed UTF-8 through; a byte of anything else
  // would be one character beyond ASCII.
  const Text::Utf8 u = Text::decodeUtf8(text, i);
  const size_t len = u.length != 0 ? u.length : 1;
  const char32_t code = u.code;
  if (code == 0xA1 || code == 0xBF) return len;
  beyond_ascii_ = true;
  // A Greek letter brings the whole alphabet: LaTeX upper-cases running
  // heads and small capitals on its own.
  if (isGreek(code)) {
    if (!greek_used_) {
      greek_used_ = true;
      for (size_t m = 0; m < std::size(kMap); ++m)
        if (isGreek(kMap[m].code)) mapped_used_[m] = true;
    }
    return len;
  }
  if (const int letter = letterOf(code); letter >= 0) {
    letters_used_[static_cast<size_t>(letter)] = true;
    if (kLetters[letter].partner != 0)
      letters_used_[static_cast<size_t>(letterOf(kLetters[letter].partner))] = true;
    return len;
  }
  const std::vector<uint8_t>& index = mapIndex();
  if (code < index.size() && index[code] != 0) {
    mapped_used_[index[code] - 1] = true;
  } else if (code >= 0x2032 && code <= 0x2718) {
    const int science = entryOf(kScience, code);
    if (science >= 0) science_used_[static_cast<size_t>(science)] = true;
    else if (keep_unsettable_ && !settable(code)) pending_.emplace_back(i, code);
  } else if (keep_unsettable_ && !settable(code)) {
    pending_.emplace_back(i, code);
  }
  return len;
}

void Characters::noteMath(std::string_view math) {
  for (size_t i = ByteScan::firstHigh(math, 0); i < math.size(); i = ByteScan::firstHigh(math, i)) {
    const Text::Utf8 u = Text::decodeUtf8(math, i);
    const int entry = entryOf(kMathText, u.code);
    if (entry >= 0) math_text_used_[static_cast<size_t>(entry)] = true;
    i += u.length != 0 ? u.length : 1;
  }
}

// Flags are only ever set, so calls add up, and noting the same text twice changes nothing.
void Characters::note(std::string_view text) {
  // A block of plain ASCII, which most text is, is passed at once.
  for (size_t i = ByteScan::firstHigh(text, 0); i < text.size(); i = ByteScan::firstHigh(text, i))
    i += noteAt(text, i);
}

std::string Characters::fontCode() const {
  if (!beyond_ascii_) return std::string();
  std::string out = "\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n";
  // Ticks and crosses are pifont's.
  for (size_t m = 0; m < std::size(kScience); ++m)
    if (science_used_[m] && kScience[m].code >= 0x2713) {
      out += "\\usepackage{pifont}\n";
      break;
    }
  const auto declare = [&out](const Mapped& m) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(m.code));
    out += std::string("\\DeclareUnicodeCharacter{") + hex + "}{" + m.latex + "}\n";
  };
  unsigned helpers = 0;
  bool letters = false;
  for (size_t l = 0; l < std::size(kLetters); ++l)
    if (letters_used_[l]) {
      letters = true;
      helpers |= kLetters[l].helpers;
    }
  if (letters) {
    out += kLetterHelpers;
    for (const HelperCode& h : kHelperCode)
      if ((helpers & h.helper) != 0) out += h.latex;
    out += "\\makeatother\n";
    for (size_t l = 0; l < std::size(kLetters); ++l) {
      if (!letters_used_[l]) continue;
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(kLetters[l].code));
      out += std::string("\\DeclareUnicodeCharacter{") + hex + "}{\\folioletter{" + hex + "}{" +
             kLetters[l].latex + "}{" + kLetters[l].math + "}}\n";
    }
  }
  for (size_t m = 0; m < std::size(kMap); ++m)
    if (mapped_used_[m]) declare(kMap[m]);
  for (size_t m = 0; m < std::size(kScience); ++m)
    if (science_used_[m]) declare(kScience[m]);
  for (size_t m = 0; m < std::size(kMathText); ++m)
    if (math_text_used_[m]) declare(kMathText[m]);
  return out;
}

bool settable(char32_t code) {
  if (code < 0x80) return true;
  const std::vector<uint8_t>& index = mapIndex();
  if (code < index.size() && index[code] != 0) return true;
  if (entryOf(kScience, code) >= 0 || letterOf(code) >= 0) return true;
  for (const auto& r : kLatexRanges)
    if (code >= r[0] && code <= r[1]) return true;
  return false;
}

bool notInTypewriter(char32_t code) {
  // Measured on Latin Modern's lmtt, T1 and TS1; the roman font has each.
  static constexpr char32_t kMissing[] = {0x0132, 0x0133, 0x1E9E, 0x2031, 0x2120, 0x2122};
  return std::find(std::begin(kMissing), std::end(kMissing), code) != std::end(kMissing);
}

std::vector<CodeCharacter> codeCharacters(std::string_view text) {
  std::vector<CodeCharacter> found;
  std::set<char32_t> seen;
  for (size_t i = ByteScan::firstHigh(text, 0); i < text.size(); i = ByteScan::firstHigh(text, i)) {
    const Text::Utf8 u = Text::decodeUtf8(text, i);
    const size_t len = u.length != 0 ? u.length : 1;
    const char32_t code = u.code;
    CodeCharacter c{std::string(text.substr(i, len)), nullptr, false};
    i += len;
    // One that no font has is left to the checks, which name it on its own
    // line: written into the options it would be named on the fence's too.
    if (!seen.insert(code).second || !settable(code)) continue;
    const std::vector<uint8_t>& index = mapIndex();
    if (code < index.size() && index[code] != 0) c.command = kMap[index[code] - 1].latex;
    if (const int t = entryOf(kTextCommands, code); t >= 0) c.command = kTextCommands[t].latex;
    if (const int s = entryOf(kScience, code); s >= 0) c.command = kScience[s].latex;
    c.roman = notInTypewriter(code);
    found.push_back(std::move(c));
  }
  return found;
}

}  // namespace Unicode
