%skeleton "lalr1.cc"
%require "3.8"
%define api.namespace {Grammar}
%define api.parser.class {Parser}
%define api.value.type variant
%define api.token.prefix {TOK_}
%define parse.error verbose
%define api.value.automove
%define api.location.type {Grammar::Lines}
%locations

%code requires {
#include <string>
#include <string_view>
#include "ast.h"
class Lexer;
namespace Grammar {
// Where a symbol stands: its first and last source line, and the column
// (1-based, in bytes) where it starts on each (a small value, moved with
// every symbol).
struct Lines {
  struct Line {
    int line = 1;
    int column = 1;
  };
  Line begin, end;
};
}  // namespace Grammar
}

%param { Lexer& lexer }
%parse-param { Ast::Document*& root }

%code {
#include "lexer.h"
#include "xref.h"
#include <algorithm>

#include "gen_bib.h"
#include "gen_latex.h"
static int yylex(Grammar::Parser::semantic_type* yylval, Grammar::Parser::location_type* yylloc,
                 Lexer& lexer) {
  return lexer.getNextToken(yylval, yylloc);
}
// A node begins on the first line of its first token.
template <typename Node>
static Node* at(const Grammar::Parser::location_type& where, Node* node) {
  node->line = where.begin.line;
  node->column = where.begin.column;
  return node;
}

static Ast::Setting* setting(Ast::Kind kind, std::string_view value) {
  return new Ast::Setting(kind, std::string(value));
}

static Ast::CoverField* field(Ast::CoverField::Name name, std::string_view value) {
  return new Ast::CoverField(name, std::string(value));
}

static Ast::Cover* cover(Ast::Kind kind, std::vector<Ast::CoverField*> fields) {
  auto* node = new Ast::Cover(kind);
  node->fields = std::move(fields);
  return node;
}

// The scanner leaves a heading's attributes as a mark at the end of its
// text: their letters, ":", the label.
static Ast::Heading* heading(int level, std::string_view scanned) {
  std::string text(scanned);
  std::string label;
  std::string flags;
  if (!text.empty() && text.back() == Xref::kMark) {
    const size_t at = text.rfind(std::string(1, Xref::kMark) + 'L');
    if (at != std::string::npos) {
      const size_t colon = text.find(':', at);
      flags = text.substr(at + 2, colon - at - 2);
      label = text.substr(colon + 1, text.size() - colon - 2);
      text.erase(at);
    }
  }
  auto* h = new Ast::Heading(level, std::move(text), std::move(label));
  h->unnumbered = flags.find('u') != std::string::npos;
  h->abstract = flags.find('a') != std::string::npos;
  h->appendix = flags.find('x') != std::string::npos;
  return h;
}

// The label may end the caption or any later entry; an entry that held only
// the label is no entry.
static Ast::Figure* figure(std::vector<std::string> entries, std::string image) {
  std::string label;
  for (size_t i = 0; i < entries.size() && label.empty(); ++i) {
    label = Xref::takeLabel(entries[i], "fig");
    if (!label.empty() && i > 0 && Code::Logic::trim(entries[i]).empty())
      entries.erase(entries.begin() + static_cast<long>(i));
  }
  return new Ast::Figure(std::move(entries), std::move(image), std::move(label));
}

// The common caption may hold commas; a last entry of placement letters is
// the placement. The label may end any entry.
static Ast::FigureGroup* figureGroup(std::vector<std::string> head,
                                     std::vector<std::vector<std::string>> subfigures,
                                     std::vector<std::string> images) {
  std::string label;
  for (size_t i = 0; i < head.size() && label.empty(); ++i) {
    label = Xref::takeLabel(head[i], "fig");
    if (!label.empty() && i > 0 && Code::Logic::trim(head[i]).empty())
      head.erase(head.begin() + static_cast<long>(i));
  }
  std::string placement;
  if (head.size() > 1 && Code::Logic::isPlacementWord(head.back())) {
    placement = std::move(head.back());
    head.pop_back();
  }
  std::string caption = std::move(head[0]);
  for (size_t i = 1; i < head.size(); ++i) caption += "," + head[i];
  return new Ast::FigureGroup(std::move(caption), std::move(placement), std::move(subfigures),
                              std::move(images), std::move(label));
}
}

%token END 0 "EoF"
%token <std::string> H1 258 "h1"
%token <std::string> H2 259 "h2"
%token <std::string> H3 260 "h3"
%token <std::string> H4 261 "h4"
%token <std::string> H5 262 "h5"
%token <std::string_view> TEXT 263 "text"
%token <std::string> IMAGETEXT 264 "imageText"
%token <std::string> FIGURELABEL 265 "figureLabel"
%token <std::string_view> TABLELABEL 266 "tableLabel"
%token <std::string> DEFAULT 267 "default"
%token <std::string> NEWPAGE 268 "newpage"
%token <std::string> PARAM_OPEN 269 "!--"
%token <std::string> PARAM_CLOSE 270 "--!"
%token <std::string> COLON 271 ":"
%token <std::string> LBRACE 272 "{"
%token <std::string> RBRACE 273 "}"
%token <std::string> COVER 274 "cover"
%token <std::string> CLASS 275 "class"
%token <std::string> TOC 276 "toc"
%token <std::string> LOF 277 "lof"
%token <std::string> LOT 278 "lot"
%token <std::string> DEPTH 279 "depth"
%token <std::string> SPACING 280 "spacing"
%token <std::string> CUSTOM 281 "custom"
%token <std::string> TITLE 282 "title"
%token <std::string> AUTHOR 283 "author"
%token <std::string> DATE 284 "date"
%token <std::string> REPORT 285 "report"
%token <std::string> INSTITUTION 286 "institution"
%token <std::string> SUBJECT 287 "subject"
%token <std::string> PLACE 288 "place"
%token <std::string> LOGO 289 "logo"
%token <std::string> NUMBERED 290 "numbered"
%token <std::string> PAGENUMBERING 291 "pagenumbering"
%token <std::string> GOBBLE 292 "gobble"
%token <std::string> ARABIC 293 "arabic"
%token <std::string> ALPH 294 "alph"
%token <std::string> ROMAN 295 "roman"
%token <std::string> SET 296 "set"
%token <std::string> FIGURE 297 "figure"
%token <std::string> TABLE 298 "table"
%token <std::string> LIST 299 "list"
%token <std::string> LISTPARAMS 300 "listParams"
%token <std::string_view> LISTCONTENT 301 "listContent"
%token <std::string> LBRACKET 302 "["
%token <std::string> RBRACKET 303 "]"
%token <std::string> LPAREN 304 "("
%token <std::string> RPAREN 305 ")"
%token <std::string> COMMA 306 ","
%token <std::string> SEMICOLON 307 ";"
%token <std::string> BIB_OPEN 308 "```bib"
%token <std::string> BIB_CLOSE 309 "bib```"
%token <std::string> BIBSTYLE 310 "bibStyle"
%token <std::string_view> BIBCONTENT 311 "bibContent"
%token <std::string> ERROR 312 "Error"
%token <std::string> LANGUAGE 313 "language"
%token <std::string> CHAPTERS 314 "chapters"
%token <std::string> PARBREAK 315 "blank line"
%token <std::string> CODE_OPEN 316 "codeFence"
%token <std::string> CODE_CONTENT 317 "codeContent"
%token <std::string> MATH_OPEN 318 "$$"
%token <std::string> MATH_CONTENT 319 "mathContent"
%token <std::string> MATH_CLOSE 320 "closing $$"
%token <std::string> FOOTNOTE_DEF 321 "footnoteDef"
%token <std::string> BIBRESOURCE 340 "bibliography"
%token <std::string_view> MDLIST 322 "markdownList"
%token <std::string_view> QUOTE 323 "quote"
%token <std::string_view> PIPETABLE 324 "pipeTable"
%token <std::string> RULE 325 "rule"
%token <std::string> PAGESETUP 360 "pageSetup"
%token <std::string> ABSTRACT 330 "abstract"
%token <std::string> APPENDIX 331 "appendix"

%nterm <Ast::Document*> element_list
%nterm <Ast::Node*> element
%nterm <Ast::ParameterBlock*> param_level1_list
%nterm <Ast::Node*> param_level1
%nterm <std::string> param_numbering
%nterm <std::vector<std::vector<std::string>>> multiple_figures_param
%nterm <std::vector<std::string>> multiple_figures_label
%nterm <std::vector<std::string>> figure_param
%nterm <std::vector<Ast::CoverField*>> param_level2_list
%nterm <std::vector<Ast::Setting*>> toc_params_list
%nterm <Ast::CoverField*> param_level2
%nterm <Ast::Setting*> toc_params

%start input

%%

input:
    element_list { root = $1; }
  ;

element_list:
    element_list element { $$ = $1; $$->elements.push_back($2); }
  | element { $$ = at(@$, new Ast::Document()); $$->elements.push_back($1); }
    /* A line of running text, the most common element, joins the list in
       one step: one symbol fewer on the stack for each. */
  | element_list "text" { $$ = $1; $$->elements.push_back(at(@2, new Ast::Text($2))); }
  | "text" { $$ = at(@$, new Ast::Document()); $$->elements.push_back(at(@1, new Ast::Text($1))); }
  ;

element:
    "h1" "text" { $$ = at(@$, heading(1, $2)); }
  | "h2" "text" { $$ = at(@$, heading(2, $2)); }
  | "h3" "text" { $$ = at(@$, heading(3, $2)); }
  | "h4" "text" { $$ = at(@$, heading(4, $2)); }
  | "h5" "text" { $$ = at(@$, heading(5, $2)); }
  | "figure" "[" "{" figure_param "}" ":" multiple_figures_param "]" "(" multiple_figures_label ")"
      { $$ = at(@$, figureGroup($4, $7, $10)); }
  | "figure" "[" figure_param "]" "(" "figureLabel" ")" { $$ = at(@$, figure($3, $6)); }
  | "table" "[" "tableLabel" "]" "{" "tableLabel" "}" {
      std::string header($3);
      std::string label = Xref::takeLabel(header, "tbl");
      auto* table = at(@$, new Ast::Table(std::move(header), $6, std::move(label)));
      // Checked here, where the error can show the source around it.
      if (const char* fault = table->csvNameFault()) throw lexer.errorText(table->line, fault);
      $$ = table;
    }
  | "list" "listParams" "]" "{" "listContent" "}"
      { $$ = at(@$, new Ast::List($2, $5)); }
  | "```bib" "bibContent" "bib```" {
      const std::string_view content = $2;
      // A block folio cannot read whole would lose what the writer wrote; a
      // name BibTeX cannot read would leave a database biber stops on. The
      // keys too, in the same read, when the checks of --pdf want them.
      size_t where = 0;
      Xref::Registry& registry = lexer.registry();
      std::vector<::Bibliography::Key> keys;
      bool numeric_keys = false;
      const std::string fault = ::Bibliography::fault(
          content, where, registry.collect_for_checks ? &keys : nullptr, &numeric_keys);
      const auto lineAt = [&](size_t offset) {
        return @1.begin.line + std::count(content.begin(), content.begin() + static_cast<long>(offset), '\n');
      };
      if (!fault.empty()) throw lexer.errorText(lineAt(where), fault);
      // The database holds the last block.
      registry.bibliography_keys.clear();
      long line = @1.begin.line;
      size_t counted = 0;
      for (const ::Bibliography::Key& key : keys) {
        line += std::count(content.begin() + static_cast<long>(counted),
                           content.begin() + static_cast<long>(key.at), '\n');
        counted = key.at;
        registry.bibliography_keys.push_back({key.name, line});
      }
      auto* bib = at(@$, new Ast::Bibliography(content));
      bib->numeric_keys = numeric_keys;
      $$ = bib;
    }
  | "newpage" { $$ = at(@$, new Ast::Mark(Ast::Kind::NewPage)); }
  | "markdownList" { $$ = at(@$, new Ast::MarkdownBlock(Ast::Kind::MarkdownList, $1)); }
  | "quote" { $$ = at(@$, new Ast::MarkdownBlock(Ast::Kind::Quote, $1)); }
  | "pipeTable" { $$ = at(@$, new Ast::MarkdownBlock(Ast::Kind::PipeTable, $1)); }
  | "rule" { $$ = at(@$, new Ast::Mark(Ast::Kind::Rule)); }
  | "blank line" { $$ = at(@$, new Ast::Mark(Ast::Kind::ParagraphBreak)); }
  | "codeFence" "codeContent" { $$ = at(@$, new Ast::CodeBlock($1, $2)); }
  | "$$" "mathContent" "closing $$"
      { $$ = at(@$, new Ast::DisplayMath($2, $3)); }
  | "footnoteDef" "text" {
      auto* note = at(@$, new Ast::FootnoteDef($1, std::string($2)));
      const Xref::Fault fault = lexer.registry().addFootnote(note->id, note->text, note->line);
      if (!fault.empty()) throw lexer.errorText(fault.line, fault.message);
      $$ = note;
    }
  | "!--" param_level1_list "--!" { $$ = $2; }
  | "Error" { error(@1, "invalid character"); }
  ;

param_level1_list:
    param_level1_list param_level1 { $$ = $1; $$->params.push_back($2); }
  | param_level1 { $$ = at(@$, new Ast::ParameterBlock()); $$->params.push_back($1); }
  ;

param_level1:
    "cover" ":" "default" "{" param_level2_list "}"
      { $$ = at(@$, cover(Ast::Kind::DefaultCover, $5)); }
  | "cover" ":" "report" "{" param_level2_list "}"
      { $$ = at(@$, cover(Ast::Kind::ReportCover, $5)); }
  | "class" ":" "text" { $$ = at(@$, setting(Ast::Kind::DocumentClass, $3)); }
  | "numbered" ":" "text" { $$ = at(@$, setting(Ast::Kind::Numbered, $3)); }
  | "pagenumbering" ":" param_numbering "{" "set" ":" "text" "}"
      { $$ = at(@$, new Ast::PageNumberingFrom($3, std::string($7))); }
  | "pagenumbering" ":" param_numbering { $$ = at(@$, new Ast::Setting(Ast::Kind::PageNumbering, $3)); }
  | "toc" ":" "text" { $$ = at(@$, setting(Ast::Kind::TableOfContents, $3)); }
  | "toc" ":" "custom" "{" toc_params_list "}" {
      auto* custom = at(@$, new Ast::CustomContents());
      custom->options = $5;
      $$ = custom;
    }
  | "lof" ":" "text" { $$ = at(@$, setting(Ast::Kind::ListOfFigures, $3)); }
  | "lot" ":" "text" { $$ = at(@$, setting(Ast::Kind::ListOfTables, $3)); }
  | "bibStyle" ":" "text" { $$ = at(@$, setting(Ast::Kind::BibStyle, $3)); }
  | "bibliography" ":" "text" {
      // The names go into \addbibresource as written: LaTeX's special
      // characters would break the document.
      const auto names = $3;
      if (names.find_first_of("\\{}#%$&^~") != std::string_view::npos)
        throw lexer.errorText(@$.begin.line, "a bibliography file name cannot hold \\ { } # % $ & ^ ~");
      $$ = at(@$, setting(Ast::Kind::BibResource, names));
    }
  | "language" ":" "text" { $$ = at(@$, setting(Ast::Kind::Language, $3)); }
  | "chapters" ":" "text" { $$ = at(@$, setting(Ast::Kind::Chapters, $3)); }
  | "pageSetup" ":" "text" { $$ = at(@$, new Ast::PageSetup($1, std::string($3))); }
  | "abstract" ":" "text" { $$ = at(@$, setting(Ast::Kind::Abstract, $3)); }
  | "appendix" ":" "text" { $$ = at(@$, setting(Ast::Kind::Appendix, $3)); }
  ;

param_numbering:
    "arabic" { $$ = $1; }
  | "roman" { $$ = $1; }
  | "alph" { $$ = $1; }
  | "gobble" { $$ = $1; }
  ;

multiple_figures_param:
    multiple_figures_param ";" figure_param { $$ = $1; $$.push_back($3); }
  | figure_param { $$.push_back($1); }
  ;

multiple_figures_label:
    multiple_figures_label "," "figureLabel" { $$ = $1; $$.push_back($3); }
  | "figureLabel" { $$.push_back($1); }
  ;

figure_param:
    figure_param "," "figureLabel" { $$ = $1; $$.push_back($3); }
  | "figureLabel" { $$.push_back($1); }
  ;

param_level2_list:
    param_level2_list param_level2 { $$ = $1; $$.push_back($2); }
  | param_level2 { $$.push_back($1); }
  ;

toc_params_list:
    toc_params_list toc_params { $$ = $1; $$.push_back($2); }
  | toc_params { $$.push_back($1); }
  ;

param_level2:
    "title" ":" "text" { $$ = at(@$, field(Ast::CoverField::Name::Title, $3)); }
  | "date" ":" "text" { $$ = at(@$, field(Ast::CoverField::Name::Date, $3)); }
  | "author" ":" "text" { $$ = at(@$, field(Ast::CoverField::Name::Author, $3)); }
  | "institution" ":" "text" { $$ = at(@$, field(Ast::CoverField::Name::Institution, $3)); }
  | "subject" ":" "text" { $$ = at(@$, field(Ast::CoverField::Name::Subject, $3)); }
  | "place" ":" "text" { $$ = at(@$, field(Ast::CoverField::Name::Place, $3)); }
  | "logo" ":" "imageText" { $$ = at(@$, new Ast::CoverField(Ast::CoverField::Name::Logo, $3)); }
  ;

toc_params:
    "depth" ":" "text" { $$ = at(@$, setting(Ast::Kind::ContentsDepth, $3)); }
  | "spacing" ":" "text" { $$ = at(@$, setting(Ast::Kind::ContentsSpacing, $3)); }
  ;

%%

namespace Grammar {

void Parser::error(const location_type&, const std::string& message) {
  // The line the scanner stands on: the end of a look-ahead over several lines.
  throw lexer.errorText(lexer.getLineNo(), message);
}

}  // namespace Grammar
