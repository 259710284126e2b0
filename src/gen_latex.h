#pragma once
// LaTeX emitters, the package and preamble registries, the default-value
// warning and the text helpers shared by every generator.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>


/// Package ids, in name-table order.
enum PackageId {
  GRAPHICX,
  SUBFIGURE,
  SETSPACE,
  SIUNITX,
  BOOKTABS,
  XCOLOR,
  COLORTBL,
  PGFPLOTSTABLE,
  ENUMITEM,
  AMSSYMB,
  PIFONT,
  AMSMATH,
  LISTINGS,
  ARRAY,
  LONGTABLE,
  ADJUSTBOX,
  HYPERREF,
  FLOAT,
  CSQUOTES,
};

/// Preamble snippet ids.
enum PreambleId { SISETUP, TODOLIST, BIBLATEX, LSTSET, LSTSTYLE, ABSTRACT };

/// The \usepackage lines a document asks for, in order of first request.
class Package {
 public:
  Package();
  /// Requests a package; a repeated request changes nothing.
  void add(int id);
  /// The package block, with an empty line after it when not empty; hyperref,
  /// which redefines what others define, comes last.
  std::string packsCode() const;
  /// Forgets every request (tests and fuzzing only).
  void reset() { requested_.clear(); }

 private:
  std::vector<std::string> requested_;
  std::map<int, std::string> names_;
};

/// Preamble snippets a document asks for, in order of first request.
class Preamble {
 public:
  /// Stores the snippet for an id unless one is stored already.
  void store(int id, const std::string& snippet) { snippets_.emplace(id, snippet); }
  /// Requests the snippet stored under id; a repeated text changes nothing.
  void add(int id);
  /// The requested snippets, concatenated.
  std::string getCode() const;
  /// Forgets every snippet and request (tests and fuzzing only).
  void reset() {
    requested_.clear();
    snippets_.clear();
  }

 private:
  std::vector<std::string> requested_;
  std::map<int, std::string> snippets_;
};

namespace Code {

namespace Logic {
/// The text without leading and trailing C-locale whitespace.
std::string trim(const std::string& s);
/// Removes every whitespace character from s in place; returns a copy.
std::string noSpacesStr(std::string& s);
/// Splits a block header at ';' into exactly three fields.
std::array<std::string, 3> getParams(const std::string& header);
/// The float placement letters of a text ("o" stands for "!").
std::string options(std::string placement);
/// True when the entry, blanks aside, is made of the placement letters
/// "h t b p H !" (a last "o" standing for "!").
bool isPlacementWord(const std::string& entry);
/// Appends every character of text as Markup::appendEscaped does, runs
/// without a special character in one piece.
void appendEscaped(std::string& out, std::string_view text);
/// The text with every character escaped as running text escapes it
/// (Markup::appendEscaped).
std::string escaped(const std::string& text);
/// \includegraphics options from a figure parameter list.
std::string includeGraphicsParams(const std::vector<std::string>& params, bool last_is_placement);
}  // namespace Logic

/// The languages the language parameter accepts, by their babel names.
bool knownLanguage(const std::string& name);
/// Whether the language writes a decimal comma (every one but English's).
bool decimalComma(const std::string& language);
/// The babel line of the preamble: empty without a language parameter.
std::string languageCode(const std::string& language);
/// The report cover's heading over one author or several, in the document's language.
std::string authorHeading(const std::string& language, bool several);

/// The page set-up of the parameter blocks: the last valid value of each
/// parameter counts.
struct PageSetup {
  std::string paper;      ///< class option ("a4paper"), "" for LaTeX's default
  std::string fontsize;   ///< class option ("12pt")
  std::string margins;    ///< geometry's options ("margin=2.5cm")
  std::string spacing;    ///< the line spacing command of setspace, "" for single
  bool twoside = false;
  bool operator==(const PageSetup&) const = default;
};
/// Reads one page set-up parameter (its name and trimmed value) into setup;
/// false, and setup unchanged, for a value it does not take.
bool pageSetupParam(const std::string& name, const std::string& value, PageSetup& setup);
/// The class line with the page set-up's options in it.
std::string classWithOptions(const std::string& class_line, const PageSetup& setup);
/// The geometry and line spacing lines of the preamble; empty when the set-up
/// asks for neither.
std::string pageSetupCode(const PageSetup& setup);
/// The page break before a page numbering switch: the new numbering starts
/// on a page of its own (a right-hand one in a two-sided document).
std::string numberingPageBreak(bool twoside);

// Document frame.
std::string documentClass();
std::string documentClass(const std::string& name);
std::string beginDocument();
/// "\\end{document}", after the reference list when the document has a bibliography.
std::string endDocument(bool bibliography);

// Headings, text and page numbering.
/// A heading's LaTeX as a PDF bookmark can hold it: a link's commands become
/// \texorpdfstring with the URL or the link text for the bookmark.
std::string bookmarkSafe(std::string text);
std::string chapter(const std::string& text, bool numbered);
std::string section(const std::string& text, bool numbered);
std::string subsection(const std::string& text, bool numbered);
std::string subsubsection(const std::string& text, bool numbered);
std::string paragraph(const std::string& text);
std::string subparagraph(const std::string& text);
/// A heading's command ("section") with its title for the contents, the
/// bookmark and the running head: "\n\t\section[{short}]{text}\n". Numbered
/// commands only: a starred one takes no such title.
std::string headingWithShortTitle(const std::string& command, const std::string& short_title,
                                  const std::string& text);
/// "\t\addcontentsline{toc}{COMMAND}{TITLE}\n": a starred heading in the contents.
std::string contentsLine(const std::string& command, const std::string& title);
/// "\t\markboth{...}{...}\n": an unnumbered chapter's running head, in the
/// capitals of the class's own.
std::string chapterMarks(const std::string& title);
/// "\t\appendix\n": what follows is lettered.
std::string appendix();
/// The abstract environment; its title "\abstractname" unless one is given,
/// and the title without footnotes for the running head when they differ.
std::string beginAbstract(const std::string& title, const std::string& short_title);
std::string endAbstract();
/// For a class without an abstract environment (book): one that opens with
/// an unnumbered heading of the class's top level.
std::string abstractFallback();
std::string newPage();
std::string pagenumbering(const std::string& style);
std::string pagenumberingAsSet(const std::string& style, const std::string& page);

// Cover pages.
std::string beginTitlePage();
std::string centering();
std::string endTitlePage();
std::string reportCoverTitle(const std::string& v);
std::string reportCoverDate(const std::string& v);
std::string reportCoverAuthor(const std::string& v, const std::string& language);
std::string reportCoverInstitution(const std::string& v);
std::string reportCoverSubject(const std::string& v);
std::string reportCoverPlace(const std::string& v);
std::string reportCoverLogo(const std::string& v);
std::string defaultCoverTitle(const std::string& v);
std::string defaultCoverDate(const std::string& v);
std::string defaultCoverAuthor(const std::string& v);
std::string defaultCoverLogo(const std::string& v);
std::string maketitle();

// Contents pages.
std::string toc();
std::string lof();
std::string lot();
std::string tocDepthParam(int n);
std::string tocSpacingEnvironment(const std::string& env);
/// The spacing environment for a trimmed value; single spacing, and known
/// false, for an unknown one.
std::string tocSpacingParam(const std::string& value, bool& known);

// Figures.
std::string beginFigure();
std::string endFigure();
std::string caption(const std::string& text);
/// The entries of a figure's brackets sorted: entry 0 and every entry
/// before the first option or placement form the caption (joined with their
/// commas); an entry with "=" (or a graphicx key without value) is an option;
/// one of placement letters only is the placement (single figures only). An
/// entry that is neither after an option or placement is read as before (the
/// last one of a single figure as placement letters, any other as an option)
/// and named in strays.
struct FigureEntries {
  std::string caption;               ///< as typed
  std::vector<std::string> params;   ///< the caption, then the options
  std::string placement;             ///< the letters written, "!h" when none
  struct Stray {
    std::string entry;     ///< trimmed
    std::string taken_as;  ///< "the placement [h]" or "an option"
  };
  std::vector<Stray> strays;
  bool here = false;                 ///< the placement holds "H" (package float)
};
FigureEntries figureEntries(const std::vector<std::string>& entries, bool single);
/// "\t\t\caption{LATEX}\n" for a caption already rendered.
std::string renderedCaption(const std::string& latex);
/// A whole single-figure environment, its caption rendered; cleans the image
/// name in place.
std::string singleFigureEnvironment(const FigureEntries& entries, const std::string& caption,
                                    std::string& image);
/// One \subfigure of a figure group, its sub-caption rendered; cleans the
/// image name in place.
std::string multipleFigureEnvironment(const FigureEntries& entries, const std::string& caption,
                                      std::string& image);

// Code and display math.
/// The listings name of a fence's language ("python" gives "Python"); "" when unknown.
std::string listingsLanguage(const std::string& language);
std::string listingsSetup();
std::string listingsStyle();
/// The preamble line that reads a block language's definition before the
/// body, where the document language's babel would make characters of it
/// active; "" when none is needed.
std::string listingsPreload(const std::string& language, const std::vector<std::string>& names);
/// The command a code block's listing options use for a character that has
/// none of its own, and the preamble lines that define it.
std::string codeCharacterCommand();
std::string codeCharacterDefinition();
/// A listing of the lines as typed; highlighted when name is a listings language.
std::string codeBlock(const std::string& name, const std::string& content);
/// The environment of a code block: lstlisting, or one of folio's own when the
/// block holds "\\end{lstlisting}" (its end must not stand in the text).
std::string codeEnvironment(const std::string& content);
/// The preamble line that defines such an environment.
std::string codeEnvironmentDefinition(const std::string& env);
/// "\[ ... \]", or a numbered equation when label is not empty.
std::string displayMath(const std::string& content, const std::string& label);

}  // namespace Code
