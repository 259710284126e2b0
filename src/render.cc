#include "render.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "byte_scan.h"
#include "diagnostics.h"
#include "gen_bib.h"
#include "gen_latex.h"
#include "gen_list.h"
#include "gen_table.h"
#include "lexer_markup.h"
#include "markdown_blocks.h"
#include "memory.h"
#include "xref.h"

namespace Render {

namespace {

using Ast::Kind;

long countLines(std::string_view text) {
  return static_cast<long>(ByteScan::countFeeds(text.data(), text.data() + text.size()));
}

// Where a piece of output starts (an offset into the body) and the source
// line that wrote it, while the body is written.
struct TextSpan {
  size_t offset;
  long source_line;
};

// Inserts "\label{label}" on a line of its own before the last `end` that
// the element starting at `from` wrote.
void insertLabel(std::string& out, size_t from, const std::string& label, const char* end) {
  if (label.empty()) return;
  const size_t at = out.rfind(end);
  if (at != std::string::npos && at >= from) out.insert(at, "\t\t\\label{" + label + "}\n");
}

// Preamble ids past those of gen_latex.h, for the code environments.
constexpr int kCodeEnvironments = 100;
constexpr int kCodeCharacter = 99;
constexpr int kCodeLanguages = 98;

const char kBibStyles[][17] = {
    "numeric",  "alphabetic", "authoryear", "authortitle", "verbose",      "reading",
    "draft",    "authoryear-icomp", "apa",  "bwl-FU",      "chem-acs",     "chem-angew",
    "chem-biochem", "chem-rsc", "ieee",     "musuos",      "nature",       "nejm",
    "phys",     "science",    "geschichtsfrkl", "oscola"};

// Styles whose citations are numbers or labels in brackets: \cite prints
// them as \autocite would, and keys that are numbers can be their labels.
bool numbersCitations(const std::string& style) {
  for (const char* s : {"numeric", "alphabetic", "ieee", "phys", "nature", "nejm", "science",
                        "chem-acs", "chem-angew", "chem-biochem", "chem-rsc", "draft"})
    if (style == s) return true;
  return style.rfind("numeric", 0) == 0 || style.rfind("alphabetic", 0) == 0;
}

class Renderer {
 public:
  Renderer(const Options& options, Xref::Registry& registry, Output& output)
      : options_(options), registry_(registry), output_(output), out_(output.body) {}

  void document(const Ast::Document& doc);

 private:
  // Notes that the output from `from` on came from source line `source`.
  // Leading empty lines stay with the text before: TeX reports a group left
  // open there, at the paragraph break that follows it.
  void noteSpan(size_t from, long source) {
    if (!options_.map_lines) return;
    size_t blank = from;
    while (blank < out_.size() && out_[blank] == '\n') ++blank;
    if (blank == out_.size()) return;
    spans_.push_back({blank, source});
  }

  void element(const Ast::Node& e);
  void text(const Ast::Text& t);
  // A setting's value rendered, for a look at it: trimmed.
  std::string value(const Ast::Node& p);
  // A text of a setting rendered; its citations are not checked.
  std::string setting(std::string_view value, long line);
  // Warnings wait until the footnotes are checked, which come first.
  void warnDefault(const char* name, long line) {
    output_.warnings.emplace_back([name, line] { Diagnostics::defaultValueWarning(line, name); });
  }
  void parameterBlock(const Ast::ParameterBlock& block);
  void parameter(const Ast::Node& p);
  void cover(const Ast::Cover& cover);
  void coverField(const Ast::CoverField& field);
  void customContents(const Ast::CustomContents& custom);
  void heading(const Ast::Heading& h);
  // The abstract runs from its opening up to the next heading or parameter
  // block, or to the end.
  void openAbstract(const std::string& title, const std::string& short_title);
  void closeAbstract();
  void startAppendix();
  void figure(const Ast::Figure& f);
  void figureGroup(const Ast::FigureGroup& g);
  // A caption, a sub-caption or a table's cell rendered as running text,
  // appended to out or returned.
  void appendInline(std::string& out, std::string_view text, long line);
  std::string caption(std::string_view text, long line);
  void warnStrays(const Code::FigureEntries& entries, long line);
  void table(const Ast::Table& t);
  void list(const Ast::List& l);
  void markdownList(const Ast::MarkdownBlock& l);
  // The packages and definitions the lists written so far need.
  void listNeeds();
  void bibliography(const Ast::Bibliography& b);
  void bibStyle(const Ast::Setting& s);
  void prepareBibliography(const Ast::Document& doc);
  // The biblatex style of a bibstyle value; known tells whether folio or the
  // machine knows it (otherwise numeric).
  std::string styleOf(std::string_view value, bool& known);
  std::string biblatexCode(const std::string& style) const;
  void codeBlock(const Ast::CodeBlock& c);
  void displayMath(const Ast::DisplayMath& m);
  // The packages the tables written so far need.
  void tableNeeds();
  void linesOfBlock(size_t from, long first_line);
  // The spans noted so far turned into lines, up to the end of the body in
  // memory.
  void settleSpans();
  // The body in memory moved into the spill file.
  void spill();
  std::string head();

  const Options& options_;
  Xref::Registry& registry_;
  Output& output_;
  std::string& out_;  // the body
  std::vector<TextSpan> spans_;  // offsets into the body in memory, in order
  std::vector<OutputSpan> lines_;  // settled spans, lines counted from 1 at the body's start
  long body_line_ = 1;             // the line at the end of what was settled
  bool spilling_ = false;          // whether the body goes on into output_.spilled

  // Whether LaTeX numbers a \subsubsection: the class's depth of numbers.
  bool numbersThirdLevel() const;

  // The settings, in the order the parameters come.
  std::string language_;  // babel name, "" when none: the last valid one decides
  std::string class_name_ = "article";  // the last class parameter's, read before the body
  std::string class_line_;  // set by a class parameter: the last one decides
  long class_source_line_ = 0;
  bool numbered_ = false;
  bool chapters_ = false;
  bool report_cover_ = false;  // a report cover has been written
  bool bibliography_ = false;  // the document ends with the reference list
  Code::PageSetup page_;  // counts for the whole document, wherever it is set
  bool abstract_open_ = false;  // the abstract environment waits for its end
  bool abstract_used_ = false;  // the class is to have an abstract environment
  bool appendix_ = false;       // \appendix has been written
  bool has_block_ = false;     // a bibliography block writes bibliography.bib
  bool numeric_keys_ = false;  // the labels are the keys, which are numbers
  std::vector<std::string> databases_;  // the .bib files of bibliography parameters
  std::vector<std::pair<std::string, bool>> installed_;  // styles looked up with kpsewhich

  Package packages_;
  Preamble preamble_;
  Code::TableNeeds tables_;
  Code::ListNeeds lists_;
  std::vector<std::string> code_languages_;  // the listings names of the blocks, in order
};

void Renderer::document(const Ast::Document& doc) {
  // The language counts for the whole document, also for a cover written
  // before it.
  for (const Ast::Node* e : doc.elements) {
    if (e->kind != Kind::ParameterBlock) continue;
    for (const Ast::Node* p : static_cast<const Ast::ParameterBlock*>(e)->params) {
      if (p->kind != Kind::Language && p->kind != Kind::DocumentClass) continue;
      // Rendered for a look only: what it notes is noted when it is written.
      Xref::Registry scratch;
      const auto* setting = static_cast<const Ast::Setting*>(p);
      const std::string name = Code::Logic::trim(Markup::renderLine(scratch, setting->value, p->line));
      if (p->kind == Kind::DocumentClass)
        class_name_ = name;
      else if (Code::knownLanguage(name))
        language_ = name;
    }
  }
  // So does the page set-up: a numbering switch must know whether pages are
  // two-sided, whichever comes first.
  for (const Ast::Node* e : doc.elements) {
    if (e->kind != Kind::ParameterBlock) continue;
    for (const Ast::Node* p : static_cast<const Ast::ParameterBlock*>(e)->params) {
      if (p->kind != Kind::PageSetup) continue;
      Xref::Registry scratch;
      const auto* setup = static_cast<const Ast::PageSetup*>(p);
      const std::string v = Code::Logic::trim(Markup::renderLine(scratch, setup->value, p->line));
      Code::pageSetupParam(setup->name, v, page_);
    }
  }
  tables_.area = Code::Tables::textArea(page_);
  tables_.read_csv = options_.read_csv;
  prepareBibliography(doc);
  if (options_.map_lines) spans_.reserve(doc.elements.size());  // about one span each: no regrowth
  if (options_.spill_at > 0) {
    output_.spilled = Spill::create(options_.spill_folder);
    spilling_ = output_.spilled != nullptr;
  }
  // The characters beyond ASCII are noted in what each element wrote, while
  // it is still in the cache, not in a second pass over the whole body.
  size_t noted = 0;
  long element_line = 0;  // of the element whose text is noted next
  // Under --pdf a character LaTeX cannot set is placed on the source line
  // that wrote it, to be reported before LaTeX runs.
  registry_.characters.keepUnsettable(registry_.collect_for_checks);
  const auto noteNew = [this, &noted, &element_line] {
    registry_.characters.note(std::string_view(out_).substr(noted));
    registry_.characters.placeUnsettable([this, &noted, &element_line](size_t offset) {
      for (size_t s = spans_.size(); s-- > 0;)
        if (spans_[s].offset <= noted + offset) return std::max(spans_[s].source_line, element_line);
      return element_line;
    });
    noted = out_.size();
  };
  for (const Ast::Node* e : doc.elements) {
    noteNew();
    element_line = e->line;
    if (spilling_ && out_.size() >= options_.spill_at) {
      spill();
      noted = out_.size();
    }
    if (e->kind == Kind::Text) {
      // The most common node: its lines, rendered one by one.
      text(static_cast<const Ast::Text&>(*e));
      continue;
    }
    element(*e);
  }
  closeAbstract();
  noteNew();
  registry_.characters.keepUnsettable(false);  // what is noted again was placed
  // Offsets to lines, before the references change the text's length
  // (never its lines).
  settleSpans();
  // Every footnote reference is known now: one without its definition is
  // a fault of the source, an unused definition gets a warning.
  std::vector<Xref::Use> unused;
  output_.footnotes = registry_.checkFootnotes(unused);
  if (!output_.footnotes.empty()) return;
  std::vector<std::function<void()>> first;
  for (const Xref::Use& note : unused)
    first.emplace_back([note] {
      Diagnostics::lineWarning(note.line,
                               "footnote [^" + note.key + "] is defined but never referenced");
    });
  for (const Xref::Use& w : registry_.scanWarnings())
    first.emplace_back([w] { Diagnostics::lineWarning(w.line, w.key); });
  output_.warnings.insert(output_.warnings.begin(), first.begin(), first.end());
  // References and footnotes are written now that every label and heading is known.
  if (registry_.hasMarks()) {
    if (output_.spilled != nullptr && !output_.spilled->empty()) {
      // Piece by piece: each ends between elements, so holds its marks whole.
      std::unique_ptr<Spill> resolved = Spill::create(options_.spill_folder);
      bool whole = resolved != nullptr;
      const bool read = output_.spilled->forEachPiece([&](std::string_view piece) {
        if (!whole) return;
        const std::string text = registry_.resolve(std::string(piece), language_);
        registry_.characters.note(text);
        whole = resolved->append(text);
      });
      // Without a whole resolved copy the unresolved one stays, and its read
      // error is what writing the document reports.
      if (read && whole) output_.spilled = std::move(resolved);
      else output_.spilled->fail(whole ? output_.spilled->error() : resolved ? resolved->error() : errno);
    }
    out_ = registry_.resolve(out_, language_);
    noted = 0;  // resolved anew: noted again as a whole
  }
  if (registry_.math) {
    packages_.add(AMSMATH);
    packages_.add(AMSSYMB);
  }
  if (registry_.link) packages_.add(HYPERREF);
  if (registry_.units) {
    packages_.add(SIUNITX);
    // Numbers take the decimal marker of the document's language.
    if (Code::decimalComma(language_)) {
      preamble_.store(SISETUP, "\\sisetup{output-decimal-marker = {,}}\n\n");
      preamble_.add(SISETUP);
    }
  }
  // Databases named by parameters alone still make a bibliography.
  if (!bibliography_ && !databases_.empty()) {
    preamble_.store(BIBLATEX, biblatexCode(""));
    preamble_.add(BIBLATEX);
    bibliography_ = true;
  }
  // Quotation marks in the references follow the language.
  if (bibliography_ && !language_.empty()) packages_.add(CSQUOTES);
  out_ += Code::endDocument(bibliography_);
  noteNew();
  output_.head = head();
}

void Renderer::settleSpans() {
  if (!options_.map_lines) return;
  lines_.reserve(lines_.size() + spans_.size());
  size_t counted = 0;
  for (const TextSpan& s : spans_) {
    body_line_ += countLines(std::string_view(out_).substr(counted, s.offset - counted));
    counted = s.offset;
    lines_.push_back({body_line_, s.source_line});
  }
  body_line_ += countLines(std::string_view(out_).substr(counted));
  spans_.clear();
}

void Renderer::spill() {
  if (!output_.spilled->append(out_)) {
    spilling_ = false;  // the rest stays in memory; what was spilled is whole
    return;
  }
  settleSpans();
  out_.clear();
}

// The head, known only once the body is written, and the line map around it.
std::string Renderer::head() {
  if (abstract_used_) {
    // The classes known to have the environment need no definition of it.
    const size_t open = class_line_.find('{');
    const std::string name =
        open == std::string::npos
            ? "article"
            : Code::Logic::trim(class_line_.substr(open + 1, class_line_.find('}', open) - open - 1));
    bool known = false;
    for (const char* c : {"article", "report", "scrartcl", "scrreprt", "amsart", "memoir",
                          "extarticle", "extreport", "artikel1", "artikel2", "artikel3",
                          "rapport1", "rapport3"})
      known = known || name == c;
    if (!known) {
      preamble_.store(ABSTRACT, Code::abstractFallback());
      preamble_.add(ABSTRACT);
    }
  }
  const std::string preload = Code::listingsPreload(language_, code_languages_);
  if (!preload.empty()) {
    preamble_.store(kCodeLanguages, preload);
    preamble_.add(kCodeLanguages);
  }
  const std::string begin = Code::beginDocument();
  // Fonts and language: a block of their own, ended by an empty line.
  std::string fonts = registry_.characters.fontCode() + Code::languageCode(language_);
  if (!fonts.empty()) fonts += "\n";
  if (!page_.spacing.empty()) packages_.add(SETSPACE);
  const std::string packages = packages_.packsCode();
  const std::string snippets = Code::pageSetupCode(page_) + preamble_.getCode();
  const bool own_class = !class_line_.empty();
  const std::string head =
      Code::classWithOptions(own_class ? class_line_ : Code::documentClass(), page_);

  std::vector<OutputSpan>& map = output_.line_map;
  map.clear();
  if (options_.map_lines) {
    map.reserve(lines_.size() + 3);
    map.push_back({1, own_class ? class_source_line_ : 0});
    const long head_lines = countLines(head);
    map.push_back({1 + head_lines, 0});
    const long body_start = 1 + head_lines + countLines(fonts) + countLines(packages) +
                            countLines(snippets) + countLines(begin);
    for (const OutputSpan& s : lines_) map.push_back({body_start + s.first_line - 1, s.source_line});
    map.push_back({body_start + body_line_ - 1, 0});
  }
  return head + fonts + packages + snippets + begin;
}

// Lines of running text, one after the other, each on its own source line.
void Renderer::text(const Ast::Text& t) {
  const size_t from = out_.size();
  const std::string_view all = t.text;
  long line = t.line;
  for (size_t start = 0;; ++line) {
    const size_t feed = all.find('\n', start);
    out_ += '\t';
    Markup::appendLine(registry_, all.substr(start, feed - start), line, false, true, out_);
    out_ += '\n';
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  if (options_.map_lines) linesOfBlock(from, t.line);
}

// Each line of what an element wrote from `from` on, its own source line:
// code, display math and joined text stand line for line as in the source.
void Renderer::linesOfBlock(size_t from, long first_line) {
  noteSpan(from, first_line);
  long line = first_line;
  size_t nl = out_.find('\n', from);
  while (nl != std::string::npos) {
    const size_t next = out_.find('\n', nl + 1);
    if (next == std::string::npos) break;  // the last line feed ends the element
    spans_.push_back({nl + 1, ++line});
    nl = next;
  }
}

void Renderer::element(const Ast::Node& e) {
  const size_t from = out_.size();
  switch (e.kind) {
    case Kind::ParameterBlock:
      // Each parameter notes its own lines.
      return parameterBlock(static_cast<const Ast::ParameterBlock&>(e));
    case Kind::CodeBlock:
      codeBlock(static_cast<const Ast::CodeBlock&>(e));
      if (options_.map_lines) linesOfBlock(from, e.line);
      return;
    case Kind::DisplayMath:
      displayMath(static_cast<const Ast::DisplayMath&>(e));
      if (options_.map_lines) linesOfBlock(from, e.line);
      return;
    case Kind::Heading:
      heading(static_cast<const Ast::Heading&>(e));
      break;
    case Kind::Text:
      return text(static_cast<const Ast::Text&>(e));
    case Kind::ParagraphBreak:
      out_ += '\n';
      break;
    case Kind::NewPage:
      out_ += Code::newPage();
      break;
    case Kind::Figure:
      figure(static_cast<const Ast::Figure&>(e));
      break;
    case Kind::FigureGroup:
      figureGroup(static_cast<const Ast::FigureGroup&>(e));
      break;
    case Kind::Table:
      table(static_cast<const Ast::Table&>(e));
      break;
    case Kind::List:
      list(static_cast<const Ast::List&>(e));
      break;
    case Kind::Bibliography:
      bibliography(static_cast<const Ast::Bibliography&>(e));
      break;
    case Kind::FootnoteDef: {
      // Its text goes where the footnote is referred to.
      const auto& note = static_cast<const Ast::FootnoteDef&>(e);
      registry_.setFootnoteText(note.id, Markup::renderLine(registry_, note.text, e.line, true));
      break;
    }
    case Kind::MarkdownList:
      markdownList(static_cast<const Ast::MarkdownBlock&>(e));
      break;
    case Kind::Quote: {
      const auto& quote = static_cast<const Ast::MarkdownBlock&>(e);
      Markdown::appendQuote(out_, quote.source, {e.line, registry_});
      break;
    }
    case Kind::PipeTable: {
      const auto& table = static_cast<const Ast::MarkdownBlock&>(e);
      Markdown::appendPipeTable(out_, table.source, {e.line, registry_, &tables_});
      tableNeeds();
      break;
    }
    case Kind::Rule:
      Markdown::appendRule(out_);
      break;
    case Kind::Document:
    case Kind::DocumentClass:
    case Kind::Numbered:
    case Kind::Chapters:
    case Kind::Abstract:
    case Kind::Appendix:
    case Kind::Language:
    case Kind::PageSetup:
    case Kind::PageNumbering:
    case Kind::PageNumberingFrom:
    case Kind::TableOfContents:
    case Kind::ListOfFigures:
    case Kind::ListOfTables:
    case Kind::CustomContents:
    case Kind::ContentsDepth:
    case Kind::ContentsSpacing:
    case Kind::BibStyle:
    case Kind::BibResource:
    case Kind::DefaultCover:
    case Kind::ReportCover:
    case Kind::CoverField:
      // Only inside a parameter block, a cover or custom contents.
      break;
  }
  noteSpan(from, e.line);
}

std::string Renderer::value(const Ast::Node& p) {
  return Code::Logic::trim(setting(static_cast<const Ast::Setting&>(p).value, p.line));
}

std::string Renderer::setting(std::string_view value, long line) {
  std::string out;
  Markup::renderLine(registry_, value, line, false, false, out);
  return out;
}

void Renderer::parameterBlock(const Ast::ParameterBlock& block) {
  closeAbstract();
  for (const Ast::Node* p : block.params) parameter(*p);
}

void Renderer::parameter(const Ast::Node& p) {
  const size_t from = out_.size();
  const auto value = [this, &p] { return this->value(p); };
  switch (p.kind) {
    case Kind::DefaultCover:
    case Kind::ReportCover:
      // A cover notes its own lines and its fields'.
      return cover(static_cast<const Ast::Cover&>(p));
    case Kind::DocumentClass:
      // With several class parameters the last one decides: one class line only.
      class_source_line_ = p.line;
      class_line_ = Code::documentClass(setting(static_cast<const Ast::Setting&>(p).value, p.line));
      break;
    case Kind::Numbered: {
      const std::string v = value();
      if (v == "yes")
        numbered_ = true;
      else if (v != "no")
        warnDefault("numbered", p.line);
      break;
    }
    case Kind::Chapters: {
      const std::string v = value();
      if (v == "yes")
        chapters_ = true;
      else if (v == "no")
        chapters_ = false;
      else
        warnDefault("chapters", p.line);
      break;
    }
    case Kind::Language:
      if (!Code::knownLanguage(value())) warnDefault("language", p.line);
      break;
    case Kind::PageSetup: {
      // Read before the body; here only its warning, on its line.
      Code::PageSetup scratch;
      const auto& setup = static_cast<const Ast::PageSetup&>(p);
      if (!Code::pageSetupParam(setup.name, value(), scratch)) {
        const std::string name = setup.name;
        output_.warnings.emplace_back(
            [name, line = p.line] { Diagnostics::defaultValueWarning(line, name); });
      }
      break;
    }
    case Kind::PageNumbering:
      out_ += Code::numberingPageBreak(page_.twoside);
      out_ += Code::pagenumbering(static_cast<const Ast::Setting&>(p).value);
      break;
    case Kind::PageNumberingFrom: {
      const auto& n = static_cast<const Ast::PageNumberingFrom&>(p);
      out_ += Code::numberingPageBreak(page_.twoside);
      out_ += Code::pagenumberingAsSet(n.style, setting(n.page, p.line));
      break;
    }
    case Kind::TableOfContents:
      if (value() == "yes") out_ += Code::toc();
      break;
    case Kind::ListOfFigures:
      if (value() == "yes") out_ += Code::lof();
      break;
    case Kind::ListOfTables:
      if (value() == "yes") out_ += Code::lot();
      break;
    case Kind::CustomContents:
      customContents(static_cast<const Ast::CustomContents&>(p));
      break;
    case Kind::BibStyle:
      bibStyle(static_cast<const Ast::Setting&>(p));
      break;
    case Kind::Abstract:
      // Its text where the parameter stands, under the class's title.
      openAbstract("", "");
      // Running text of the body: its citations are checked as the text's are.
      out_ += "\t" +
              Markup::renderLine(registry_, static_cast<const Ast::Setting&>(p).value, p.line) +
              "\n";
      closeAbstract();
      break;
    case Kind::Appendix: {
      const std::string v = value();
      if (v == "yes")
        startAppendix();
      else if (v != "no")
        warnDefault("appendix", p.line);
      break;
    }
    case Kind::BibResource:
      break;  // read before the body: the preamble line names every database
    case Kind::Document:
    case Kind::ParameterBlock:
    case Kind::ContentsDepth:
    case Kind::ContentsSpacing:
    case Kind::CoverField:
    case Kind::Heading:
    case Kind::Text:
    case Kind::ParagraphBreak:
    case Kind::NewPage:
    case Kind::Figure:
    case Kind::FigureGroup:
    case Kind::Table:
    case Kind::List:
    case Kind::Bibliography:
    case Kind::CodeBlock:
    case Kind::DisplayMath:
    case Kind::FootnoteDef:
    case Kind::MarkdownList:
    case Kind::Quote:
    case Kind::PipeTable:
    case Kind::Rule:
      break;  // never a parameter of the block
  }
  noteSpan(from, p.line);
}

// A cover's lines (\maketitle, the title page around its fields) are the
// cover's; its fields' text is theirs.
void Renderer::cover(const Ast::Cover& cover) {
  const size_t start = out_.size();
  const bool report = cover.kind == Kind::ReportCover;
  if (report) {
    report_cover_ = true;
    out_ += Code::beginTitlePage();
    out_ += Code::centering();
  }
  const size_t inner = out_.size();
  const size_t first_field = spans_.size();
  for (const Ast::CoverField* f : cover.fields) {
    const size_t from = out_.size();
    coverField(*f);
    noteSpan(from, f->line);
  }
  const size_t rest = out_.size();
  if (report) {
    out_ += Code::endTitlePage();
  } else {
    // \maketitle stops with an error when no \title was given.
    bool titled = false;
    for (const Ast::CoverField* f : cover.fields)
      titled = titled || f->name == Ast::CoverField::Name::Title;
    if (!titled || report_cover_) out_ += Code::defaultCoverTitle("");
    out_ += Code::maketitle();
  }
  if (!options_.map_lines) return;
  // The cover's span first, then its fields' and, after them, the cover's
  // again: where the text around the fields goes on.
  const size_t fields_end = spans_.size();
  noteSpan(start, cover.line);
  if (spans_.size() > fields_end)
    std::rotate(spans_.begin() + static_cast<long>(first_field),
                spans_.begin() + static_cast<long>(fields_end), spans_.end());
  if (inner == rest) return;
  noteSpan(rest, cover.line);
}

void Renderer::coverField(const Ast::CoverField& field) {
  using Name = Ast::CoverField::Name;
  // A cover prints its fields as running text; the logo's is a path.
  const std::string v = field.name == Name::Logo
                            ? field.value
                            : Markup::renderLine(registry_, field.value, field.line);
  const bool report = report_cover_;
  switch (field.name) {
    case Name::Title:
      out_ += report ? Code::reportCoverTitle(v) : Code::defaultCoverTitle(v);
      return;
    case Name::Date: {
      const std::string d = v == "today" ? "\\today" : v;
      out_ += report ? Code::reportCoverDate(d) : Code::defaultCoverDate(d);
      return;
    }
    case Name::Author:
      out_ += report ? Code::reportCoverAuthor(v, language_) : Code::defaultCoverAuthor(v);
      return;
    case Name::Institution:
      if (report) out_ += Code::reportCoverInstitution(v);
      return;
    case Name::Subject:
      if (report) out_ += Code::reportCoverSubject(v);
      return;
    case Name::Place:
      if (report) out_ += Code::reportCoverPlace(v);
      return;
    case Name::Logo:
      packages_.add(GRAPHICX);
      out_ += report ? Code::reportCoverLogo(v) : Code::defaultCoverLogo(v);
      return;
  }
}

void Renderer::customContents(const Ast::CustomContents& custom) {
  // The depth goes first, whatever its place: the last one decides.
  std::string depth;
  std::string rest;
  for (const Ast::Setting* s : custom.options) {
    const std::string v = value(*s);
    if (s->kind == Kind::ContentsDepth) {
      constexpr int kDefaultDepth = 3;
      // atoi semantics without its overflow: a long run of digits is simply out of range.
      const long n = std::strtol(v.c_str(), nullptr, 10);
      if (n >= 1 && n <= 5) {
        depth = Code::tocDepthParam(static_cast<int>(n));
      } else {
        warnDefault("depth", s->line);
        depth = Code::tocDepthParam(kDefaultDepth);
      }
    } else {
      packages_.add(SETSPACE);
      bool known = true;
      rest += Code::tocSpacingParam(v, known);
      if (!known) warnDefault("spacing", s->line);
    }
  }
  out_ += depth;
  out_ += rest;
}

void Renderer::closeAbstract() {
  if (!abstract_open_) return;
  abstract_open_ = false;
  out_ += Code::endAbstract();
}

void Renderer::openAbstract(const std::string& title, const std::string& short_title) {
  closeAbstract();
  abstract_used_ = true;
  out_ += Code::beginAbstract(title, short_title);
  abstract_open_ = true;
}

void Renderer::startAppendix() {
  // Once: a second \appendix would letter from A again.
  if (appendix_) return;
  appendix_ = true;
  out_ += Code::appendix();
}

bool Renderer::numbersThirdLevel() const {
  for (const char* c : {"report", "book", "scrreprt", "scrbook", "memoir", "extreport", "extbook"})
    if (class_name_ == c) return false;
  // Another class with chapters is taken to number as report and book do.
  return !chapters_ || class_name_ == "amsbook";
}

// With chapters every heading level moves one step up; levels 4 and 5 are
// never numbered without chapters, level 5 never.
void Renderer::heading(const Ast::Heading& h) {
  closeAbstract();
  std::string title = Code::bookmarkSafe(Markup::renderHeading(registry_, h.text, h.line));
  Xref::markHeadingReferences(title);
  if (h.abstract) {
    // The heading is the abstract's title, up to the next heading.
    if (!h.label.empty()) registry_.setUnnumbered(h.label, title);
    openAbstract(title, Xref::withoutFootnotes(title));
    return;
  }
  if (h.appendix) startAppendix();
  static const char* const kCommands[] = {"chapter", "section", "subsection", "subsubsection",
                                          "paragraph", "subparagraph"};
  const int index = h.level - (chapters_ ? 1 : 0);
  const std::string command = kCommands[index];
  const bool numbered = index <= 3 && numbered_ && !h.unnumbered;
  const bool starred = index <= 3 && !numbered;
  const std::string short_title = Xref::withoutFootnotes(title);
  std::string text;
  if (!starred && short_title != title) {
    text = Code::headingWithShortTitle(command, short_title, title);
  } else {
    switch (index) {
      case 0: text = Code::chapter(title, numbered); break;
      case 1: text = Code::section(title, numbered); break;
      case 2: text = Code::subsection(title, numbered); break;
      case 3: text = Code::subsubsection(title, numbered); break;
      case 4: text = Code::paragraph(title); break;
      default: text = Code::subparagraph(title); break;
    }
  }
  // The label goes after the heading, not into its argument, which the table
  // of contents would define a second time.
  if (!h.label.empty()) {
    // A class may leave a level without numbers that folio writes numbered.
    if (!numbered || (index == 3 && !numbersThirdLevel())) registry_.setUnnumbered(h.label, title);
    if (index == 0) registry_.setChapter(h.label);
    if (appendix_ && h.level == 1) registry_.setAppendix(h.label);
    text.insert(text.size() - 1, "\\label{" + h.label + "}");
  }
  out_ += text;
  if (h.unnumbered && starred) {
    out_ += Code::contentsLine(command, short_title);
    if (index == 0) out_ += Code::chapterMarks(short_title);
  }
}

void Renderer::figure(const Ast::Figure& f) {
  packages_.add(GRAPHICX);
  const size_t from = out_.size();
  std::string image = f.image;
  const Code::FigureEntries entries = Code::figureEntries(f.entries, true);
  if (entries.here) packages_.add(FLOAT);
  warnStrays(entries, f.line);
  out_ += Code::singleFigureEnvironment(entries, caption(entries.caption, f.line), image);
  insertLabel(out_, from, f.label, "\t\\end{figure}");
}

void Renderer::appendInline(std::string& out, std::string_view text, long line) {
  Markup::appendSpans(registry_, text, line, out);
  for (size_t at = text.find("[^"); at != std::string_view::npos; at = text.find("[^", at + 2)) {
    const size_t close = text.find(']', at);
    if (close == std::string_view::npos) break;
    output_.warnings.emplace_back([line, mark = std::string(text.substr(at, close + 1 - at))] {
      Diagnostics::lineWarning(line, "a footnote cannot stand in a caption or a table cell: " +
                                         mark + " is printed as text");
    });
  }
}

std::string Renderer::caption(std::string_view text, long line) {
  std::string out;
  appendInline(out, text, line);
  return out;
}

void Renderer::warnStrays(const Code::FigureEntries& entries, long line) {
  for (const Code::FigureEntries::Stray& stray : entries.strays)
    output_.warnings.emplace_back([line, stray] {
      Diagnostics::lineWarning(line, "the figure entry \"" + stray.entry +
                                         "\" after the options is neither an option (key=value) "
                                         "nor a placement (letters h t b p H !): taken as " +
                                         stray.taken_as);
    });
}

void Renderer::figureGroup(const Ast::FigureGroup& g) {
  packages_.add(GRAPHICX);
  packages_.add(SUBFIGURE);
  const size_t from = out_.size();
  out_ += Code::beginFigure();
  out_ += g.placement.empty() ? "[ht!]\n" : "[" + Code::Logic::options(g.placement) + "]\n";
  out_ += Code::centering();
  // A sub-figure without an image name is left out.
  for (size_t i = 0; i < g.subfigures.size() && i < g.images.size(); ++i) {
    std::string image = g.images[i];
    const Code::FigureEntries entries = Code::figureEntries(g.subfigures[i], false);
    warnStrays(entries, g.line);
    out_ += Code::multipleFigureEnvironment(entries, caption(entries.caption, g.line), image);
  }
  out_ += Code::renderedCaption(caption(g.caption, g.line));
  out_ += Code::endFigure();
  insertLabel(out_, from, g.label, "\t\\end{figure}");
}

void Renderer::table(const Ast::Table& t) {
  // Captions and cells as running text; what they cite or refer to names the
  // table's first line.
  const Code::InlineText text = [this, line = t.line](std::string& out, std::string_view cell) {
    appendInline(out, cell, line);
  };
  Code::appendTable(out_, t.header, t.body, tables_, text, t.label);
  for (std::string& note : tables_.notes)
    output_.warnings.emplace_back(
        [line = t.line, note = std::move(note)] { Diagnostics::lineWarning(line, note); });
  tables_.notes.clear();
  tableNeeds();
}

void Renderer::tableNeeds() {
  if (tables_.booktabs) packages_.add(BOOKTABS);
  if (tables_.xcolor) packages_.add(XCOLOR);
  if (tables_.colortbl) packages_.add(COLORTBL);
  if (tables_.pgfplotstable) packages_.add(PGFPLOTSTABLE);
  if (tables_.array) packages_.add(ARRAY);
  if (tables_.longtable) packages_.add(LONGTABLE);
  if (tables_.adjustbox) packages_.add(ADJUSTBOX);
}

void Renderer::list(const Ast::List& l) {
  // The body is converted entry by entry now: references in it name the list's line.
  Code::appendList(out_, l.header, l.body, {l.line, registry_}, lists_);
  listNeeds();
}

void Renderer::markdownList(const Ast::MarkdownBlock& l) {
  Markdown::appendList(out_, l.source, {l.line, registry_}, lists_);
  listNeeds();
}

void Renderer::listNeeds() {
  if (lists_.enumitem) packages_.add(ENUMITEM);
  if (lists_.amssymb) packages_.add(AMSSYMB);
  if (lists_.pifont) {
    packages_.add(PIFONT);
    preamble_.store(TODOLIST,
                    "%% Check-box list: the environment todolist and the marks \\done and "
                    "\\undone,\n"
                    "%% drawn with amssymb's square and pifont's tick and cross.\n"
                    "\\newlist{todolist}{itemize}{1}\n"
                    "\\newcommand{\\done}{\\rlap{$\\square$}{\\large\\hspace{1pt}\\ding{51}}"
                    "\\hspace{-2.5pt}}\n"
                    "\\newcommand{\\undone}{\\rlap{$\\square$}{\\large\\hspace{1pt}\\ding{55}}}"
                    "\n\n");
    preamble_.add(TODOLIST);
  }
}

// What the bibliography needs before the body: the databases the preamble
// names, and how citations are written, which follow the style (the first of
// a style parameter and a bibliography block decides it).
void Renderer::prepareBibliography(const Ast::Document& doc) {
  bool any = false;
  bool decided = false;
  std::string style = "numeric";
  const Ast::Bibliography* last = nullptr;
  databases_.clear();
  for (const Ast::Node* e : doc.elements) {
    if (e->kind == Kind::Bibliography) {
      any = true;
      decided = true;
      last = static_cast<const Ast::Bibliography*>(e);
      continue;
    }
    if (e->kind != Kind::ParameterBlock) continue;
    for (const Ast::Node* p : static_cast<const Ast::ParameterBlock*>(e)->params) {
      if (p->kind == Kind::BibStyle) {
        any = true;
        bool known = true;
        if (!decided) style = styleOf(static_cast<const Ast::Setting*>(p)->value, known);
        decided = true;
      } else if (p->kind == Kind::BibResource) {
        any = true;
        for (std::string& name :
             ::Bibliography::databaseNames(static_cast<const Ast::Setting*>(p)->value))
          databases_.push_back(std::move(name));
      }
    }
  }
  has_block_ = last != nullptr;
  registry_.textual_citations = any;
  registry_.auto_citations = any && !numbersCitations(style);
  numeric_keys_ = last != nullptr && last->numeric_keys && databases_.empty() &&
                  numbersCitations(style);
}

std::string Renderer::styleOf(std::string_view value, bool& known) {
  std::string style = Code::Logic::trim(std::string(value));
  if (style == "b-alphabetic" || style == "b-authoryear" || style == "b-authortitle" ||
      style == "b-authoryear-icomp")
    style = style.substr(2);
  known = false;
  for (const char* k : kBibStyles) known = known || style == k;
  if (known) return style;
  // Another style installed on this machine: biblatex finds its .bbx.
  auto it = std::find_if(installed_.begin(), installed_.end(),
                         [&style](const auto& s) { return s.first == style; });
  if (it == installed_.end()) {
    const bool found = options_.style_installed != nullptr && options_.style_installed(style);
    it = installed_.insert(installed_.end(), {style, found});
  }
  known = it->second;
  return known ? style : "numeric";
}

// The lines that load biblatex and name its databases: the block's, which
// latexmk then counts as biber's input, and those of the parameters.
std::string Renderer::biblatexCode(const std::string& style) const {
  std::string code = style.empty() ? "\\usepackage[backend=biber]{biblatex}\n"
                                   : "\\usepackage[backend=biber,style=" + style + "]{biblatex}\n";
  // biblatex-chicago sets the options its styles need (dates, the citations
  // in parentheses) only when it loads biblatex itself.
  if (style.rfind("chicago-", 0) == 0)
    code = "\\usepackage[" + style.substr(8) + ",backend=biber]{biblatex-chicago}\n";
  if (has_block_ || databases_.empty()) code += "\\addbibresource{../bib/bibliography.bib}\n";
  for (const std::string& name : databases_)
    code += "\\addbibresource{" + (name.front() == '/' ? name : options_.source_folder + name) + "}\n";
  // A style that declares no \autocite (geschichtsfrkl, maybe one of the
  // machine's) cites with its \cite.
  bool listed = false;
  for (const char* k : kBibStyles) listed = listed || style == k;
  if (!style.empty() && (style == "geschichtsfrkl" || !listed))
    code += "\\providecommand*{\\autocite}{\\cite}\n\\providecommand*{\\autocites}{\\cites}\n";
  if (numeric_keys_)
    // Keys that are numbers are the labels, and the list follows them.
    code +=
        "\\DeclareSortingTemplate{keys}{\\sort{\\field[padside=left,padwidth=12,padchar=0]{entrykey}}}\n"
        "\\ExecuteBibliographyOptions{sorting=keys}\n"
        "\\DeclareFieldFormat{labelnumber}{\\thefield{entrykey}}\n";
  return code + "\n";
}

void Renderer::bibliography(const Ast::Bibliography& b) {
  if (!bibliography_) {
    preamble_.store(BIBLATEX, biblatexCode(""));
    preamble_.add(BIBLATEX);
    bibliography_ = true;
  }
  registry_.characters.note(b.content);  // biblatex prints the entries in the document's fonts
  registry_.characters.placeUnsettable([&b](size_t offset) {
    return b.line + static_cast<long>(std::count(b.content.begin(), b.content.begin() + static_cast<long>(offset), '\n'));
  });
  output_.database = &b;  // the database holds the entries of the last block
}

void Renderer::bibStyle(const Ast::Setting& s) {
  bibliography_ = true;
  bool known = true;
  const std::string style = styleOf(s.value, known);
  if (!known) warnDefault("bibstyle", s.line);
  preamble_.store(BIBLATEX, biblatexCode(style));
  preamble_.add(BIBLATEX);
}

void Renderer::codeBlock(const Ast::CodeBlock& c) {
  if (c.language == "{=latex}") {
    // The writer's own LaTeX, copied into the body as written.
    out_ += c.content;
    return;
  }
  packages_.add(LISTINGS);
  preamble_.store(LSTSET, Code::listingsSetup());
  preamble_.add(LSTSET);
  const std::string name = Code::listingsLanguage(c.language);
  if (!c.language.empty() && name.empty())
    output_.warnings.emplace_back([line = c.line, language = c.language] {
      Diagnostics::lineWarning(line, "no highlighting for the language \"" + language +
                                         "\": the code is printed plain");
    });
  if (!name.empty()) {
    if (std::find(code_languages_.begin(), code_languages_.end(), name) == code_languages_.end())
      code_languages_.push_back(name);
    packages_.add(XCOLOR);
    preamble_.store(LSTSTYLE, Code::listingsStyle());
    preamble_.add(LSTSTYLE);
  }
  const std::string env = Code::codeEnvironment(c.content);
  if (env != "lstlisting") {
    // One snippet per environment, told apart by the length of its name.
    const int id = kCodeEnvironments + static_cast<int>(env.size());
    preamble_.store(id, Code::codeEnvironmentDefinition(env));
    preamble_.add(id);
  }
  const std::string block = Code::codeBlock(name, c.content);
  if (block.find(Code::codeCharacterCommand() + "{") != std::string::npos) {
    preamble_.store(kCodeCharacter, Code::codeCharacterDefinition());
    preamble_.add(kCodeCharacter);
  }
  out_ += block;
}

void Renderer::displayMath(const Ast::DisplayMath& m) {
  packages_.add(AMSMATH);
  packages_.add(AMSSYMB);
  registry_.characters.noteMath(m.content);
  if (Markup::usesUnits(m.content)) registry_.units = true;
  out_ += Code::displayMath(m.content, m.label);
}

}  // namespace

std::unique_ptr<Spill> Spill::create(const std::string& folder) {
  const std::string dir = folder.empty() ? "." : folder;
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd < 0) {
    // Where unnamed files are not known: a named one, gone from the folder
    // at once.
    std::string name = dir + "/.folio-body-XXXXXX";
    fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    unlink(name.c_str());
  }
  return std::unique_ptr<Spill>(new Spill(fd));
}

Spill::~Spill() { close(fd_); }

bool Spill::append(std::string_view piece) {
  const size_t start = ends_.empty() ? 0 : ends_.back();
  for (size_t done = 0; done < piece.size();) {
    const ssize_t n = pwrite(fd_, piece.data() + done, piece.size() - done,
                             static_cast<off_t>(start + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      return false;  // what follows start is never read
    }
    done += static_cast<size_t>(n);
  }
  ends_.push_back(start + piece.size());
  return true;
}

bool Spill::forEachPiece(const std::function<void(std::string_view)>& take) const {
  if (failed_) return false;
  std::string piece;
  size_t start = 0;
  for (const size_t end : ends_) {
    piece.resize(end - start);
    for (size_t done = 0; done < piece.size();) {
      const ssize_t n = pread(fd_, piece.data() + done, piece.size() - done,
                              static_cast<off_t>(start + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    take(piece);
    start = end;
  }
  return true;
}

void Output::write(std::ostream& out) const {
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  if (spilled != nullptr &&
      !spilled->forEachPiece([&out](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      })) {
    errno = spilled->error();
    out.setstate(std::ios::badbit);
    return;
  }
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
}

std::string Output::text() const {
  std::string all = head;
  if (spilled != nullptr) spilled->forEachPiece([&all](std::string_view piece) { all += piece; });
  return all + body;
}

void Output::tellWarnings() const {
  for (const auto& warn : warnings) warn();
}

long Output::sourceLine(long n) const {
  long source = 0;
  for (const OutputSpan& s : line_map) {
    if (s.first_line > n) break;
    source = s.source_line;
  }
  return source;
}

Output render(const Ast::Document& document, Xref::Registry& registry, const Options& options) {
  Output output;
  registry.beginRender();
  // Spilled, the body in memory stays near spill_at, whatever the source.
  const size_t reserve =
      options.spill_at > 0 ? std::min(options.reserve, 2 * options.spill_at) : options.reserve;
  if (reserve > 0) {
    output.body.reserve(reserve);
    Memory::preferHugePages(output.body.data(), output.body.capacity());
  }
  Renderer(options, registry, output).document(document);
  return output;
}

}  // namespace Render
