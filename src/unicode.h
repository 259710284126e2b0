#pragma once
// Characters beyond ASCII: the font set-up that prints them, and the spelling
// that listings needs for them in a code block.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Unicode {

/// The characters beyond ASCII that a document prints, noted as its text is
/// scanned and written.
class Characters {
 public:
  Characters();
  /// Notes the characters of a text that the document will print.
  void note(std::string_view text);
  /// Notes the characters of math (noted as text too): text symbols such as
  /// the middle dot then get their math forms.
  void noteMath(std::string_view math);
  /// The font and character lines of the preamble: empty for a document whose
  /// only characters beyond ASCII are the inverted marks, which LaTeX's default
  /// fonts print; otherwise T1 Latin Modern and the map of the letters T1 lacks,
  /// the Greek letters and the symbols the document uses, one line each.
  std::string fontCode() const;

  /// From now on note() keeps the characters that LaTeX cannot set, by their
  /// offset into the text noted, until placed on their source lines.
  void keepUnsettable(bool keep) { keep_unsettable_ = keep; }
  /// Places the characters kept since the last call on the source line that
  /// line_of gives for their offset; each character once a line.
  template <class LineOf>
  void placeUnsettable(LineOf line_of) {
    for (const auto& [offset, code] : pending_) {
      const std::pair<long, char32_t> at(line_of(offset), code);
      if (placed_.insert(at).second) unsettable_.push_back(at);
    }
    pending_.clear();
  }
  /// The characters LaTeX cannot set: source line and code, in the order met.
  const std::vector<std::pair<long, char32_t>>& unsettable() const { return unsettable_; }

 private:
  // Notes the character whose UTF-8 sequence starts at text[i] (a byte of
  // 0x80 or more); the length of its sequence.
  inline size_t noteAt(std::string_view text, size_t i);

  bool beyond_ascii_ = false;  // a character other than the inverted marks
  bool greek_used_ = false;
  std::vector<bool> mapped_used_;  // by entry of the map of math characters
  std::vector<bool> science_used_;  // by entry of the characters of science
  std::vector<bool> math_text_used_;  // text symbols written inside math
  std::vector<bool> letters_used_;  // by entry of the letters drawn from others
  bool keep_unsettable_ = false;
  std::vector<std::pair<size_t, char32_t>> pending_;  // offset into the text noted, code
  std::vector<std::pair<long, char32_t>> unsettable_;
  std::set<std::pair<long, char32_t>> placed_;
};

/// Whether LaTeX, with the fonts and lines of fontCode, sets the character.
bool settable(char32_t code);

/// Whether the typewriter font lacks a character that LaTeX sets in running
/// text (™, Ĳ, ...): code prints it in the roman font.
bool notInTypewriter(char32_t code);

/// A character beyond ASCII of a code block, as listings is to print it.
struct CodeCharacter {
  std::string bytes;      // its UTF-8 sequence
  const char* command;    // the command that writes it; nullptr for none
  bool roman;             // the typewriter font lacks it: the roman font's glyph
};
/// The characters beyond ASCII of a code block that LaTeX sets, each once, in
/// order of appearance.
std::vector<CodeCharacter> codeCharacters(std::string_view text);

}  // namespace Unicode
