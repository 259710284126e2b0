#pragma once
// Labels, cross-references and footnotes: noted while the source is scanned,
// checked when the tree stands, written into the body once it is generated.
//
// The scanner cannot write a reference or a footnote yet (the words follow
// the document's language, a footnote may be defined further down), so the
// running text holds a mark for each: "\x01" 'R' key "\x01" for a reference
// ('H' in a heading), "\x01" 'F' id "\x01" for a footnote. No text token can
// hold the byte 0x01.
// Where LaTeX loses a footnote (a box, a float, a tabular) its mark is split
// in two: 'M' for the \footnotemark where it stands, 'T' for the
// \footnotetext set outside.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "unicode.h"

namespace Xref {

constexpr char kMark = '\x01';

/// A reference or a footnote reference and the source line it stands on.
struct Use {
  std::string key;  ///< "fig:name" or a footnote id
  long line;
};

struct Footnote {
  std::string text;  ///< converted inline markup, may hold reference marks
  long line;
  bool used = false;
};

/// A fault of the source found by the registry; empty when there is none.
/// The scanner or the parser throws it with the source context.
struct Fault {
  long line = 0;
  std::string message;
  bool empty() const { return message.empty(); }
};

/// What the scanned document defines and refers to.
class Registry {
 public:
  /// Notes a label; a second one of the same name is a fault on its line.
  Fault addLabel(const std::string& key, long line);
  bool hasLabel(const std::string& key) const { return labels_.count(key) != 0; }
  /// Returns the mark of "@kind:name"; notes the use for the checks when
  /// checked.
  std::string reference(const std::string& key, long line, bool checked = true);
  /// Returns the mark of "[^id]"; notes the use for the check of footnotes
  /// when checked.
  std::string footnoteReference(const std::string& id, long line, bool checked = true);
  /// Notes "[^id]: text"; a second definition of the id is a fault on its line.
  Fault addFootnote(const std::string& id, std::string text, long line);
  /// The LaTeX of a footnote's text, once rendered.
  void setFootnoteText(const std::string& id, std::string text);
  /// Forgets what a rendering notes (uses, citations, headings, the forms of
  /// the text), so that rendering again notes the same: what the scan noted
  /// (labels, footnote definitions) stays.
  void beginRender();
  /// A reference to an undefined footnote is a fault on its line; otherwise
  /// the definitions that nothing refers to are added to unused.
  Fault checkFootnotes(std::vector<Use>& unused);
  /// A heading label whose heading is not numbered: references print its title.
  void setUnnumbered(const std::string& key, const std::string& title);
  /// A heading label on a chapter: references say "Chapter" in its language.
  void setChapter(const std::string& key) { chapters_.insert(key); }
  /// A heading label on an appendix: references say "Appendix".
  void setAppendix(const std::string& key) { appendices_.insert(key); }
  /// The text with every mark replaced by its LaTeX; references in the words
  /// of the language (babel name, "" for English).
  std::string resolve(const std::string& text, const std::string& language) const;
  /// True once a mark has been written.
  bool hasMarks() const { return marks_; }
  const std::vector<Use>& references() const { return references_; }
  /// Notes the keys of a citation, "a,b" for "[@a; @b]", on its source line,
  /// when citations are collected.
  void addCitation(std::string_view keys, long line);
  /// Whether what only the checks of --pdf read is collected (citations, the
  /// keys of the bibliography): a long document holds many.
  bool collect_for_checks = false;
  /// The keys of the last bibliography block, in order, with the source
  /// lines of their entries, when collected.
  std::vector<Use> bibliography_keys;
  /// Every key cited in running text, headings, footnotes and covers, in
  /// source order.
  const std::vector<Use>& citations() const { return citations_; }
  /// Notes a warning of the scan (a line that looks like a block but is
  /// printed as text): told with the rendering's, before them.
  void addScanWarning(long line, std::string message) {
    scan_warnings_.push_back({std::move(message), line});
  }
  /// The scan's warnings, in source order; the key is the message.
  const std::vector<Use>& scanWarnings() const { return scan_warnings_; }
  void reset();

  /// How citations are written, set by the renderer before the text: "@key"
  /// in running text cites only in a document with a bibliography, and
  /// bracketed citations go through \autocite where the style does not
  /// number them (parentheses in author-year styles).
  bool textual_citations = false;
  bool auto_citations = false;

  bool math = false;  ///< the running text holds inline math
  bool link = false;  ///< the running text holds a URL or a link
  bool units = false;  ///< math holds siunitx's \SI, \si, \num or \qty
  /// The characters beyond ASCII of the text scanned and written, for the fonts.
  Unicode::Characters characters;

 private:
  void appendResolved(const std::string& text, size_t from, size_t to, std::string& out,
                      const std::string& language, bool in_footnote,
                      std::vector<std::string>* quoting = nullptr,
                      bool in_heading = false) const;

  std::map<std::string, long> labels_;
  std::vector<Use> references_;
  std::vector<Use> footnote_uses_;
  std::vector<Use> citations_;
  std::vector<Use> scan_warnings_;
  std::map<std::string, Footnote> footnotes_;
  std::vector<std::string> footnote_order_;
  std::map<std::string, std::string> unnumbered_;
  std::set<std::string> chapters_;
  std::set<std::string> appendices_;
  bool marks_ = false;
};

/// Cross-reference words of a language ("Figure", "Table", "Section",
/// "Equation" in English, the default) for the prefix "fig", "tbl", "sec", "eq";
/// "chap" and "app" for a chapter and an appendix.
std::string referenceWord(const std::string& language, const std::string& kind);

/// A trailing "{#KIND:name}" of text (blanks around it included) is removed
/// and "KIND:name" returned; "" when text does not end with one.
std::string takeTrailingLabel(std::string& text, const std::string& kind);

/// Removes the first "{#KIND:name}" of text with the blanks before it and
/// returns "KIND:name"; "" when there is none.
std::string takeLabel(std::string& text, const std::string& kind);
/// What an attribute block at the end of a heading says: "{#sec:name}",
/// "{-}", "{.unnumbered}", "{.abstract}", "{.appendix}", several of them in
/// one pair of braces ("{#sec:a .unnumbered}").
struct HeadingAttributes {
  bool found = false;  ///< the block was taken out of the text, with the blanks before it
  std::string label;   ///< "sec:name" or ""
  bool unnumbered = false, abstract = false, appendix = false;
};
HeadingAttributes takeHeadingAttributes(std::string& text);

/// Turns the footnote marks of latex into marks of \footnotemark and returns
/// what sets their texts, to be written after latex where a footnote can
/// stand: "" when latex holds none.
std::string splitFootnotes(std::string& latex);
/// The marks of the texts of footnotes whose marks were set in that order,
/// the last one at the footnote counter's value; each text names its number.
std::string footnoteTexts(const std::vector<std::string>& ids);
/// The footnote ids of the footnote marks of latex, in order.
std::vector<std::string> footnoteIds(std::string_view latex);
/// Marks the references of a heading's latex as a heading's: an equation's
/// number is written so that the heading's copies print it too.
void markHeadingReferences(std::string& latex);
/// latex without its footnote marks: a copy of a text that LaTeX prints
/// elsewhere (a running head, a bookmark, a repeated table header).
std::string withoutFootnotes(std::string_view latex);

/// True for the bytes of a label name or a footnote id.
bool isNameChar(char c);

}  // namespace Xref
