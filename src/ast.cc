#include "ast.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <ostream>

#include "diagnostics.h"
#include "gen_bib.h"
#include "gen_latex.h"
#include "gen_list.h"
#include "gen_table.h"
#include "lexer_markup.h"
#include "xref.h"

// ---------------------------------------------------------------------------
// Node pool

struct YYNODESTATE::Block {
  Block* next;
  size_t size;  // bytes of data, which follow the header
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {
constexpr size_t kLargestBlock = size_t{4} << 20;
}  // namespace

struct YYNODESTATE::Saved {
  Block* block;
  size_t used;
  Saved* prev;
};

YYNODESTATE* YYNODESTATE::state__ = nullptr;

YYNODESTATE::YYNODESTATE() {
  if (state__ == nullptr) state__ = this;
}

YYNODESTATE::~YYNODESTATE() {
  clear();
  if (state__ == this) state__ = nullptr;
}

YYNODESTATE* YYNODESTATE::getState() {
  if (state__ == nullptr) new YYNODESTATE();  // records itself; lives until exit
  return state__;
}

void* YYNODESTATE::alloc(size_t size) {
  size = (size + 7) & ~size_t{7};
  if (blocks_ != nullptr && used_ + size <= blocks_->size) {
    void* p = blocks_->data() + used_;
    used_ += size;
    return p;
  }
  if (size > kBlockSize) return nullptr;
  const size_t data = next_size_;
  Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + data));
  if (b == nullptr) {
    failed();
    return nullptr;
  }
  next_size_ = std::min(next_size_ * 2, kLargestBlock);
  Memory::preferHugePages(b, sizeof(Block) + data);
  b->size = data;
  b->next = blocks_;
  blocks_ = b;
  used_ = size;
  return b->data();
}

void YYNODESTATE::dealloc(void*, size_t) {}

bool YYNODESTATE::push() {
  Block* block = blocks_;
  size_t used = used_;
  void* mem = alloc(sizeof(Saved));
  if (mem == nullptr) return false;
  saved_ = new (mem) Saved{block, used, saved_};
  return true;
}

void YYNODESTATE::pop() {
  Block* block = nullptr;
  size_t used = 0;
  if (saved_ != nullptr) {
    block = saved_->block;
    used = saved_->used;
    saved_ = saved_->prev;  // the record itself lies in memory freed below
  }
  freeBlocksAfter(block);
  used_ = used;
}

void YYNODESTATE::clear() {
  freeBlocksAfter(nullptr);
  saved_ = nullptr;
  used_ = 0;
  next_size_ = kBlockSize;
}

void YYNODESTATE::freeBlocksAfter(Block* keep) {
  while (blocks_ != nullptr && blocks_ != keep) {
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
}

void YYNODESTATE::failed() {}

// ---------------------------------------------------------------------------
// Node base

namespace Ast {

namespace {
// Every node ever built, so that tests and the fuzzer can run destructors.
std::vector<AstNode*>& allNodes() {
  static std::vector<AstNode*> nodes;
  return nodes;
}
}  // namespace

bool list_nodes = true;

AstNode::AstNode() : kind(AstNode_kind) {
  if (list_nodes) allNodes().push_back(this);
}

AstNode::~AstNode() = default;

void* AstNode::operator new(size_t size) {
  void* p = YYNODESTATE::getState()->alloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void AstNode::operator delete(void* ptr, size_t size) { YYNODESTATE::getState()->dealloc(ptr, size); }

void destroyAllNodes() {
  std::vector<AstNode*>& nodes = allNodes();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) (*it)->~AstNode();
  nodes.clear();
  nodes.shrink_to_fit();
  YYNODESTATE::getState()->clear();
  textStore().clear();
}

Memory::TextStore& textStore() {
  static Memory::TextStore store;
  return store;
}

void impossibleKind(const AstNode* node) {
  Diagnostics::error("node of no known kind " + std::to_string(node->kind));
  std::abort();
}

// The kinds that hold no other node.
#define FOLIO_LEAF_KINDS                                                                        \
  case FigureParams_kind: case MultipleFiguresParams_kind: case MultipleFiguresLabel_kind:      \
  case LatexClass_kind: case Numbered_kind: case PageNumbering_kind: case Section_kind:         \
  case SubSection_kind: case SubSubSection_kind: case Paragraph_kind: case SubParagraph_kind:   \
  case PlainText_kind: case TitleParamL2_kind: case DateParamL2_kind: case AuthorParamL2_kind:  \
  case InstitutionParamL2_kind: case SubjectParamL2_kind: case PlaceParamL2_kind:               \
  case LogoParamL2_kind: case ToC_kind: case LoF_kind: case LoT_kind: case DepthParam_kind:     \
  case SpacingParam_kind: case BibStyle_kind: case Bibliography_kind: case Figure_kind:         \
  case Table_kind: case List_kind: case MultipleFigures_kind: case PageNumberingAsSet_kind:     \
  case NewPage_kind: case Language_kind: case Chapters_kind: case ParagraphBreak_kind:          \
  case CodeBlock_kind: case DisplayMath_kind: case FootnoteDef_kind

namespace {
template <typename List>
std::vector<const Element*> held(const List& list) {
  return {list.begin(), list.end()};
}
}  // namespace

std::vector<const Element*> children(const AstNode* node) {
  switch (node->kind) {
    case BlockElement_kind:
      return held(static_cast<const BlockElement*>(node)->elements);
    case ParamsLevel1_kind:
      return held(static_cast<const ParamsLevel1*>(node)->params);
    case ParamsLevel2_kind:
      return held(static_cast<const ParamsLevel2*>(node)->params);
    case TocParams_kind:
      return held(static_cast<const TocParams*>(node)->params);
    case DefaultCoverPage_kind:
      return {static_cast<const DefaultCoverPage*>(node)->params};
    case ReportCoverPage_kind:
      return {static_cast<const ReportCoverPage*>(node)->params};
    case ComplexToc_kind:
      return {static_cast<const ComplexToc*>(node)->params};
    FOLIO_LEAF_KINDS:
      return {};
    default:
      impossibleKind(node);
  }
}

std::string dump(const AstNode* node) {
  std::string out = node->getKindName();
  switch (node->kind) {
    case DefaultCoverPage_kind:
    case ReportCoverPage_kind:
    case ComplexToc_kind:
      return out + "(" + dump(children(node).front()) + ")";
    case BlockElement_kind:
    case ParamsLevel1_kind:
    case ParamsLevel2_kind:
    case TocParams_kind: {
      const std::vector<const Element*> list = children(node);
      out += "[";
      for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ", ";
        out += dump(list[i]);
      }
      return out + "]";
    }
    FOLIO_LEAF_KINDS:
      return out;
    default:
      impossibleKind(node);
  }
}

#undef FOLIO_LEAF_KINDS

// ---------------------------------------------------------------------------
// Document frame

namespace {

// Source line of the class parameter that decided the class line.
long class_source_line = 0;

long countLines(const std::string& text) {
  long n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Notes that the text from `from` on, which lands at offset `at` of its
// node's text, came from source line `source`. Leading empty lines stay with
// the text before: TeX reports a group left open there, at the paragraph
// break that follows it.
void addSpan(std::vector<TextSpan>& spans, size_t at, const std::string& text, size_t from,
             long source) {
  size_t blank = from;
  while (blank < text.size() && text[blank] == '\n') ++blank;
  if (blank == text.size()) return;
  spans.push_back({at + blank - from, source});
}

// Appends a child's text to code with the spans it noted in it.
void appendWithSpans(std::string& code, std::vector<TextSpan>& spans, const std::string& text,
                     const std::vector<TextSpan>& inner) {
  for (const TextSpan& s : inner) spans.push_back({code.size() + s.offset, s.source_line});
  code += text;
}

// The spans a parameter noted in its own text: a cover's; null for the others,
// whose text is theirs as a whole.
const std::vector<TextSpan>* paramSpans(const Element* p) {
  switch (p->kind) {
    case DefaultCoverPage_kind:
      return &static_cast<const DefaultCoverPage*>(p)->spans;
    case ReportCoverPage_kind:
      return &static_cast<const ReportCoverPage*>(p)->spans;
    default:
      return nullptr;
  }
}

// Appends a parameter's text and notes where it came from.
void appendParam(Element* p, std::string& code, std::vector<TextSpan>& spans) {
  const std::string text = p->genLatex();
  if (const std::vector<TextSpan>* own = paramSpans(p)) {
    appendWithSpans(code, spans, text, *own);
    return;
  }
  addSpan(spans, code.size(), text, 0, p->linenum);
  code += text;
}

// A cover's text: its parameters' text between `inner` and `rest` by their
// own lines, the cover's lines around them (\maketitle, the end of the title
// page) by the cover's.
void coverSpans(std::vector<TextSpan>& spans, const std::string& code, size_t inner, size_t rest,
                const std::vector<TextSpan>& inner_spans, long line) {
  spans.clear();
  addSpan(spans, 0, code, 0, line);
  if (inner == rest) return;
  for (const TextSpan& s : inner_spans) spans.push_back({inner + s.offset, s.source_line});
  addSpan(spans, rest, code, rest, line);
}

}  // namespace

void BlockElement::writeBody(std::ostream& out) const {
  size_t written = 0;
  for (const auto& [at, text] : in_place) {
    out.write(code.data() + written, static_cast<std::streamsize>(at - written));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    written = at;
  }
  out.write(code.data() + written, static_cast<std::streamsize>(code.size() - written));
}

void BlockElement::joinBody() {
  if (in_place.empty()) return;
  size_t size = code.size();
  for (const auto& piece : in_place) size += piece.second.size();
  std::string whole;
  whole.reserve(size);
  size_t written = 0;
  for (const auto& [at, text] : in_place) {
    whole.append(code, written, at - written);
    whole += text;
    written = at;
  }
  whole.append(code, written);
  code = std::move(whole);
  in_place.clear();
}

std::string BlockElement::genLatex() {
  const std::string head = genBody();
  joinBody();
  code.insert(0, head);
  return std::move(code);
}

std::string BlockElement::genBody() {
  // The language counts for the whole document, also for a cover written
  // before it: the last valid language parameter decides.
  for (Element* e : elements) {
    if (e->kind != ParamsLevel1_kind) continue;
    for (Element* p : static_cast<ParamsLevel1*>(e)->params) {
      if (p->kind != Language_kind) continue;
      const std::string name = Code::Logic::trim(static_cast<Language*>(p)->value);
      if (Code::knownLanguage(name)) doc_language = name;
    }
  }
  const std::string default_class = Code::documentClass();
  const std::string begin = Code::beginDocument();
  std::vector<TextSpan> spans;  // offsets into the body
  if (map_lines) spans.reserve(elements.size());  // about one span each: no regrowth
  // The characters beyond ASCII are noted in what each element wrote, while
  // it is still in the cache, not in a second pass over the whole body.
  size_t noted = 0;
  const auto noteNew = [this, &noted] {
    Code::Unicode::note(std::string_view(code).substr(noted));
    noted = code.size();
  };
  // A list's text is converted now and may hold a reference: then the texts
  // go into code after all, before the references are resolved in it.
  in_place.clear();
  const bool leave_texts = !map_lines && !Xref::registry.hasMarks();
  if (leave_texts) in_place.reserve(elements.size());
  for (Element* e : elements) {
    noteNew();
    if (!map_lines && e->kind == PlainText_kind) {
      // The most common node, written straight into the document, or left
      // where it is to be written from there.
      const std::string_view text = static_cast<PlainText*>(e)->text;
      code += '\t';
      if (leave_texts) {
        in_place.emplace_back(code.size(), text);  // its characters noted by the scanner
      } else {
        code += text;
      }
      code += '\n';
      continue;
    }
    const std::string text = e->genLatex();
    if (!map_lines) {
      code += text;
      continue;
    }
    switch (e->kind) {
      case ParamsLevel1_kind:
        appendWithSpans(code, spans, text, static_cast<ParamsLevel1*>(e)->spans);
        continue;
      case CodeBlock_kind:
      case DisplayMath_kind: {
        // Code and display math are written line for line as they stand in
        // the source: an error inside them is found on its own line.
        addSpan(spans, code.size(), text, 0, e->linenum);
        long line = e->linenum;
        size_t nl = text.find('\n');
        while (nl != std::string::npos) {
          const size_t next = text.find('\n', nl + 1);
          if (next == std::string::npos) break;  // the last line feed ends the element
          spans.push_back({code.size() + nl + 1, ++line});
          nl = next;
        }
        break;
      }
      default:
        addSpan(spans, code.size(), text, 0, e->linenum);
    }
    code += text;
  }
  // Offsets to lines, once, before the references change the text's length
  // (never its lines).
  std::vector<OutputSpan> body;  // lines counted from 1 at the start of the body
  long body_line = 1;
  if (map_lines) {
    body.reserve(spans.size());
    size_t counted = 0;
    for (const TextSpan& s : spans) {
      body_line += std::count(code.begin() + static_cast<long>(counted),
                              code.begin() + static_cast<long>(s.offset), '\n');
      counted = s.offset;
      body.push_back({body_line, s.source_line});
    }
    body_line += std::count(code.begin() + static_cast<long>(counted), code.end(), '\n');
  }
  // References and footnotes are written now that every label and heading is known.
  if (Xref::registry.hasMarks()) {
    joinBody();
    code = Xref::registry.resolve(code, doc_language);
    noted = 0;  // resolved anew: noted again as a whole
  }
  if (Xref::registry.math) {
    package.add(AMSMATH);
    package.add(AMSSYMB);
  }
  if (Xref::registry.link) package.add(HYPERREF);
  const std::string end = Code::endDocument();
  code += end;
  noteNew();
  // Fonts and language: a block of their own, ended by an empty line.
  std::string fonts = Code::Unicode::fontCode() + Code::languageCode();
  if (!fonts.empty()) fonts += "\n";
  const std::string packages = package.packsCode();
  const std::string snippets = preamble.getCode();
  const std::string& head = latexclass_exist ? headcode : default_class;

  line_map.clear();
  if (map_lines) {
    line_map.reserve(body.size() + 3);
    line_map.push_back({1, latexclass_exist ? class_source_line : 0});
    const long head_lines = countLines(head);
    line_map.push_back({1 + head_lines, 0});
    const long body_start = 1 + head_lines + countLines(fonts) + countLines(packages) +
                            countLines(snippets) + countLines(begin);
    for (const OutputSpan& s : body)
      line_map.push_back({body_start + s.first_line - 1, s.source_line});
    line_map.push_back({body_start + body_line - 1, 0});
  }

  // The head is known only now.
  return head + fonts + packages + snippets + begin;
}

long BlockElement::sourceLine(long n) const {
  long source = 0;
  for (const OutputSpan& s : line_map) {
    if (s.first_line > n) break;
    source = s.source_line;
  }
  return source;
}

std::string ParamsLevel1::genLatex() {
  for (Element* p : params) appendParam(p, code, spans);
  return code;
}

std::string LatexClass::genLatex() {
  // With several class parameters the last one decides: one class line only.
  latexclass_exist = true;
  class_source_line = linenum;
  headcode = Code::documentClass(value);
  return std::string();
}

// ---------------------------------------------------------------------------
// Headings, text and page numbering

std::string Numbered::genLatex() {
  value = Code::Logic::trim(value);
  if (value == "yes")
    is_numbered = true;
  else if (value != "no")
    Code::Colored::warningDefaultValue("numbered");
  return std::string();
}

std::string Chapters::genLatex() {
  value = Code::Logic::trim(value);
  if (value == "yes")
    use_chapters = true;
  else if (value == "no")
    use_chapters = false;
  else
    Code::Colored::warningDefaultValue("chapters");
  return std::string();
}

namespace {

// The scanner leaves a heading's label as a mark at the end of its text.
std::string takeHeadingLabel(std::string& text) {
  if (text.empty() || text.back() != Xref::kMark) return std::string();
  const size_t at = text.rfind(std::string(1, Xref::kMark) + 'L');
  if (at == std::string::npos) return std::string();
  std::string label = text.substr(at + 2, text.size() - at - 3);
  text.erase(at);
  return label;
}

// The label goes after the heading, not into its argument, which the table
// of contents would define a second time.
std::string heading(std::string& text, bool numbered,
                    std::string (*emit)(const std::string&, bool), bool chapter = false) {
  const std::string label = takeHeadingLabel(text);
  std::string out = emit(text, numbered);
  if (label.empty()) return out;
  if (!numbered) Xref::registry.setUnnumbered(label, text);
  if (chapter) Xref::registry.setChapter(label);
  out.insert(out.size() - 1, "\\label{" + label + "}");
  return out;
}

// Inserts "\label{label}" on a line of its own before the last `end` of code.
void insertLabel(std::string& code, const std::string& label, const char* end) {
  if (label.empty()) return;
  const size_t at = code.rfind(end);
  if (at != std::string::npos) code.insert(at, "\t\t\\label{" + label + "}\n");
}

}  // namespace

// With chapters every heading level moves one step up.
std::string Section::genLatex() {
  if (!use_chapters) return heading(text, is_numbered, Code::section);
  return heading(text, is_numbered, Code::chapter, true);
}
std::string SubSection::genLatex() {
  return heading(text, is_numbered, use_chapters ? Code::section : Code::subsection);
}
std::string SubSubSection::genLatex() {
  return heading(text, is_numbered, use_chapters ? Code::subsection : Code::subsubsection);
}
std::string Paragraph::genLatex() {
  if (use_chapters) return heading(text, is_numbered, Code::subsubsection);
  return heading(text, false, [](const std::string& t, bool) { return Code::paragraph(t); });
}
std::string SubParagraph::genLatex() {
  if (use_chapters)
    return heading(text, false, [](const std::string& t, bool) { return Code::paragraph(t); });
  return heading(text, false, [](const std::string& t, bool) { return Code::subparagraph(t); });
}
std::string ParagraphBreak::genLatex() { return "\n"; }

std::string Language::genLatex() {
  value = Code::Logic::trim(value);
  if (!Code::knownLanguage(value)) Code::Colored::warningDefaultValue("language");
  return std::string();
}
std::string PlainText::genLatex() { return Code::plainText(std::string(text)); }
std::string NewPage::genLatex() { return Code::newPage(); }
std::string PageNumbering::genLatex() { return Code::pagenumbering(style); }
std::string PageNumberingAsSet::genLatex() { return Code::pagenumberingAsSet(style, page); }

// ---------------------------------------------------------------------------
// Cover pages

std::string ParamsLevel2::genLatex() {
  for (Element* p : params) appendParam(p, code, spans);
  return code;
}

std::string DefaultCoverPage::genLatex() {
  code += params->genLatex();
  const size_t rest = code.size();
  if (type == "default") {
    // \maketitle stops with an error when no \title was given.
    bool titled = false;
    for (Element* p : params->params) titled = titled || p->isA(TitleParamL2_kind);
    if (!titled || is_reportcover) code += Code::defaultCoverTitle("");
    code += Code::maketitle();
  }
  coverSpans(spans, code, 0, rest, params->spans, linenum);
  return code;
}

std::string ReportCoverPage::genLatex() {
  is_reportcover = true;
  code += Code::beginTitlePage();
  code += Code::centering();
  const size_t inner = code.size();
  code += params->genLatex();
  const size_t rest = code.size();
  code += Code::endTitlePage();
  coverSpans(spans, code, inner, rest, params->spans, linenum);
  return code;
}

std::string TitleParamL2::genLatex() {
  return is_reportcover ? Code::reportCoverTitle(value) : Code::defaultCoverTitle(value);
}

std::string DateParamL2::genLatex() {
  const std::string d = value == "today" ? "\\today" : value;
  return is_reportcover ? Code::reportCoverDate(d) : Code::defaultCoverDate(d);
}

std::string AuthorParamL2::genLatex() {
  return is_reportcover ? Code::reportCoverAuthor(value) : Code::defaultCoverAuthor(value);
}

std::string InstitutionParamL2::genLatex() {
  return is_reportcover ? Code::reportCoverInstitution(value) : std::string();
}

std::string SubjectParamL2::genLatex() {
  return is_reportcover ? Code::reportCoverSubject(value) : std::string();
}

std::string PlaceParamL2::genLatex() {
  return is_reportcover ? Code::reportCoverPlace(value) : std::string();
}

std::string LogoParamL2::genLatex() {
  package.add(GRAPHICX);
  return is_reportcover ? Code::reportCoverLogo(value) : Code::defaultCoverLogo(value);
}

// ---------------------------------------------------------------------------
// Contents pages

std::string ToC::genLatex() {
  value = Code::Logic::trim(value);
  return value == "yes" ? Code::toc() : std::string();
}

std::string LoF::genLatex() {
  value = Code::Logic::trim(value);
  return value == "yes" ? Code::lof() : std::string();
}

std::string LoT::genLatex() {
  value = Code::Logic::trim(value);
  return value == "yes" ? Code::lot() : std::string();
}

std::string DepthParam::genLatex() {
  constexpr int kDefaultDepth = 3;
  value = Code::Logic::trim(value);
  // atoi semantics without its overflow: a long run of digits is simply out of range.
  long n = std::strtol(value.c_str(), nullptr, 10);
  if (n >= 1 && n <= 5) return Code::tocDepthParam(static_cast<int>(n));
  Code::Colored::warningDefaultValue("depth");
  return Code::tocDepthParam(kDefaultDepth);
}

std::string SpacingParam::genLatex() {
  package.add(SETSPACE);
  value = Code::Logic::trim(value);
  return Code::tocSpacingParam(value);
}

std::string TocParams::genLatex() {
  std::string depth;
  for (Element* p : params) {
    if (p->isA(DepthParam_kind))
      depth = p->genLatex();
    else
      code += p->genLatex();
  }
  return depth + code;
}

std::string ComplexToc::genLatex() { return params->genLatex(); }

// ---------------------------------------------------------------------------
// Figures

std::string FigureParams::genLatex() { return code; }
std::string MultipleFiguresParams::genLatex() { return code; }
std::string MultipleFiguresLabel::genLatex() { return code; }

std::string Figure::genLatex() {
  package.add(GRAPHICX);
  // The label may end the caption or any later entry; an entry that held
  // only the label is no entry.
  std::string label;
  std::vector<std::string>& entries = params->params;
  for (size_t i = 0; i < entries.size() && label.empty(); ++i) {
    label = Xref::takeLabel(entries[i], "fig");
    if (!label.empty() && i > 0 && Code::Logic::trim(entries[i]).empty())
      entries.erase(entries.begin() + static_cast<long>(i));
  }
  std::string out = Code::singleFigureEnvironment(params->params, path);
  insertLabel(out, label, "\t\\end{figure}");
  return out;
}

std::string MultipleFigures::genLatex() {
  package.add(GRAPHICX);
  package.add(SUBFIGURE);
  std::string label = Xref::takeLabel(caption, "fig");
  if (label.empty()) label = Xref::takeLabel(placement, "fig");
  code += Code::beginFigure();
  code += placement.empty() ? "[ht!]\n" : "[" + Code::Logic::options(placement) + "]\n";
  code += Code::centering();
  std::vector<std::string>& names = labels->labels;
  // A sub-figure without an image name is left out.
  for (size_t i = 0; i < params->params.size() && i < names.size(); ++i)
    code += Code::multipleFigureEnvironment(params->params[i]->params, names[i]);
  code += Code::caption(caption);
  code += Code::endFigure();
  insertLabel(code, label, "\t\\end{figure}");
  return code;
}

// ---------------------------------------------------------------------------
// Tables

namespace {
// The accumulator is empty here: take the block's text over instead of copying it.
void appendBlock(std::string& code, std::string text) {
  if (code.empty())
    code.swap(text);
  else
    code += text;
}
}  // namespace

const char* Table::csvNameFault() const {
  // LaTeX reads a CSV table's body as a file name: characters that are
  // commands to it cannot stand there.
  if (Code::Tables::isCSV(Code::Logic::getParams(params)) &&
      content.find_first_of("\\{}#%$&^~") != std::string::npos)
    return "a CSV file name cannot hold \\ { } # % $ & ^ ~";
  return nullptr;
}

std::string Table::genLatex() {
  const std::string label = Xref::takeLabel(params, "tbl");
  appendBlock(code, Code::table(params, std::move(content)));
  insertLabel(code, label, "\t\\end{table}");
  if (use_siunitx) {
    package.add(SIUNITX);
    preamble.store(SISETUP, "\\sisetup{\n\tround-mode = places,\n\tround-precision = 2\n}\n\n");
    preamble.add(SISETUP);
  }
  if (use_booktabs) package.add(BOOKTABS);
  if (use_xcolor) package.add(XCOLOR);
  if (use_colortbl) package.add(COLORTBL);
  if (use_pgfplotstable) package.add(PGFPLOTSTABLE);
  return std::move(code);  // a block can be most of the document: no copy
}

// ---------------------------------------------------------------------------
// Lists

std::string List::genLatex() {
  // The body is converted entry by entry now: references in it name the list's line.
  AuxFuncs::list_line = linenum;
  appendBlock(code, Code::list(params, std::move(content)));
  if (use_enumitem) package.add(ENUMITEM);
  if (use_amssymb) package.add(AMSSYMB);
  if (use_pifont) package.add(PIFONT);
  if (use_pifont) {
    preamble.store(TODOLIST,
                   "%% Check-box list: the environment todolist and the marks \\done and "
                   "\\undone,\n"
                   "%% drawn with amssymb's square and pifont's tick and cross.\n"
                   "\\newlist{todolist}{itemize}{1}\n"
                   "\\newcommand{\\done}{\\rlap{$\\square$}{\\large\\hspace{1pt}\\ding{51}}"
                   "\\hspace{-2.5pt}}\n"
                   "\\newcommand{\\undone}{\\rlap{$\\square$}{\\large\\hspace{1pt}\\ding{55}}}"
                   "\n\n");
    preamble.add(TODOLIST);
  }
  return std::move(code);  // a block can be most of the document: no copy
}

// ---------------------------------------------------------------------------
// Bibliography

std::string Bibliography::genLatex() {
  if (!is_bibliography) {
    preamble.store(BIBLATEX,
                   "\\usepackage[backend=biber]{biblatex}\n\\bibliography{../bib/bibliography}\n\n");
    preamble.add(BIBLATEX);
    is_bibliography = true;
  }
  Code::Unicode::note(content);  // biblatex prints the entries in the document's fonts
  Code::bibliography(std::move(content));  // the database takes the block over
  return std::string();
}

std::string BibStyle::genLatex() {
  static const char* const kStyles[] = {
      "numeric",      "alphabetic",   "authoryear", "authortitle", "verbose",
      "reading",      "draft",        "authoryear-icomp", "apa",   "bwl-FU",
      "chem-acs",     "chem-angew",   "chem-biochem", "chem-rsc",  "ieee",
      "musuos",       "nature",       "nejm",       "phys",        "science",
      "geschichtsfrkl", "oscola"};
  is_bibliography = true;
  style = Code::Logic::trim(style);
  if (style == "b-alphabetic" || style == "b-authoryear" || style == "b-authortitle" ||
      style == "b-authoryear-icomp")
    style = style.substr(2);
  bool known = false;
  for (const char* s : kStyles) known = known || style == s;
  if (!known) style = "numeric";
  preamble.store(BIBLATEX, "\\usepackage[backend=biber,style=" + style +
                               "]{biblatex}\n\\bibliography{../bib/bibliography}\n\n");
  preamble.add(BIBLATEX);
  return std::string();
}

// ---------------------------------------------------------------------------
// Code, display math and footnotes

std::string CodeBlock::genLatex() {
  package.add(LISTINGS);
  preamble.store(LSTSET, Code::listingsSetup());
  preamble.add(LSTSET);
  const std::string name = Code::listingsLanguage(language);
  if (!language.empty() && name.empty())
    Diagnostics::lineWarning(linenum, "no highlighting for the language \"" + language +
                                          "\": the code is printed plain");
  if (!name.empty()) {
    package.add(XCOLOR);
    preamble.store(LSTSTYLE, Code::listingsStyle());
    preamble.add(LSTSTYLE);
  }
  return Code::codeBlock(name, content);
}

std::string DisplayMath::genLatex() {
  package.add(AMSMATH);
  package.add(AMSSYMB);
  return Code::displayMath(content, label);
}

std::string FootnoteDef::genLatex() { return std::string(); }

}  // namespace Ast

// ---------------------------------------------------------------------------
// Reset for tests and the fuzzer

void resetGlobalState() {
  Ast::class_source_line = 0;
  Code::resetLatexState();
  Code::resetTableState();
  Code::resetListState();
  Code::resetBibState();
  Xref::registry.reset();
  Ast::destroyAllNodes();
}
