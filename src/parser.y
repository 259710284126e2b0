%skeleton "lalr1.cc"
%require "3.8"
%define api.namespace {Expr}
%define api.parser.class {Parser}
%define api.value.type variant
%define api.token.prefix {TOK_}
%define parse.error verbose
%define api.value.automove
%define api.location.type {Expr::Lines}
%locations

%code requires {
#include <string>
#include <string_view>
#include "ast.h"
class Lexer;
namespace Expr {
// Where a symbol stands: its first and last source line, all the messages
// and nodes need (a small value, moved with every symbol).
struct Lines {
  struct Line {
    int line = 1;
  };
  Line begin, end;
};
}  // namespace Expr
}

%param { Lexer& lexer }
%parse-param { Ast::BlockElement*& root }

%code {
#include "lexer.h"
#include "xref.h"
#include <algorithm>

#include "gen_bib.h"
static int yylex(Expr::Parser::semantic_type* yylval, Expr::Parser::location_type* yylloc,
                 Lexer& lexer) {
  return lexer.getNextToken(yylval, yylloc);
}
// A node begins on the first line of its first token.
template <typename Node>
static Node* at(const Expr::Parser::location_type& where, Node* node) {
  node->linenum = where.begin.line;
  return node;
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
%token <std::string> TABLELABEL 266 "tableLabel"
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
%token <std::string> LISTCONTENT 301 "listContent"
%token <std::string> LBRACKET 302 "["
%token <std::string> RBRACKET 303 "]"
%token <std::string> LPAREN 304 "("
%token <std::string> RPAREN 305 ")"
%token <std::string> COMMA 306 ","
%token <std::string> SEMICOLON 307 ";"
%token <std::string> BIB_OPEN 308 "```bib"
%token <std::string> BIB_CLOSE 309 "bib```"
%token <std::string> BIBSTYLE 310 "bibStyle"
%token <std::string> BIBCONTENT 311 "bibContent"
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

%nterm <Ast::BlockElement*> element_list
%nterm <Ast::Element*> element
%nterm <Ast::ParamsLevel1*> param_level1_list
%nterm <Ast::Element*> param_level1
%nterm <std::string> param_numbering
%nterm <Ast::MultipleFiguresParams*> multiple_figures_param
%nterm <Ast::MultipleFiguresLabel*> multiple_figures_label
%nterm <Ast::FigureParams*> figure_param
%nterm <Ast::ParamsLevel2*> param_level2_list
%nterm <Ast::TocParams*> toc_params_list
%nterm <Ast::Element*> param_level2
%nterm <Ast::Element*> toc_params

%start input

%%

input:
    element_list {
      root = $1;
      const Xref::Fault fault = Xref::registry.checkFootnotes();
      if (!fault.empty()) throw lexer.errorText(fault.line, fault.message);
    }
  ;

element_list:
    element_list element { $$ = $1; $$->elements.push_back($2); }
  | element { $$ = at(@$, new Ast::BlockElement({$1})); }
    /* A line of running text, the most common element, joins the list in
       one step: one symbol fewer on the stack for each. */
  | element_list "text" { $$ = $1; $$->elements.push_back(at(@2, new Ast::PlainText($2))); }
  | "text" { $$ = at(@$, new Ast::BlockElement({at(@1, new Ast::PlainText($1))})); }
  ;

element:
    "h1" "text" { $$ = at(@$, new Ast::Section(std::string($2))); }
  | "h2" "text" { $$ = at(@$, new Ast::SubSection(std::string($2))); }
  | "h3" "text" { $$ = at(@$, new Ast::SubSubSection(std::string($2))); }
  | "h4" "text" { $$ = at(@$, new Ast::Paragraph(std::string($2))); }
  | "h5" "text" { $$ = at(@$, new Ast::SubParagraph(std::string($2))); }
  | "figure" "[" "{" "figureLabel" "," "figureLabel" "}" ":" multiple_figures_param "]" "(" multiple_figures_label ")"
      { $$ = at(@$, new Ast::MultipleFigures($4, $6, $9, $12)); }
  | "figure" "[" "{" "figureLabel" "}" ":" multiple_figures_param "]" "(" multiple_figures_label ")"
      { $$ = at(@$, new Ast::MultipleFigures($4, std::string(), $7, $10)); }
  | "figure" "[" figure_param "]" "(" "figureLabel" ")" { $$ = at(@$, new Ast::Figure($3, $6)); }
  | "table" "[" "tableLabel" "]" "{" "tableLabel" "}" {
      // Checked here, where the error can show the source around it.
      auto* table = at(@$, new Ast::Table(std::move($3), std::move($6)));
      if (const char* fault = table->csvNameFault()) throw lexer.errorText(table->linenum, fault);
      $$ = table;
    }
  | "list" "listParams" "]" "{" "listContent" "}"
      { $$ = at(@$, new Ast::List(std::move($2), std::move($5))); }
  | "```bib" "bibContent" "bib```" {
      std::string content = $2;
      // A name BibTeX cannot read would leave a database biber stops on.
      size_t where = 0;
      const std::string fault = ::Bibliography::nameFault(content, where);
      if (!fault.empty())
        throw lexer.errorText(@1.begin.line + std::count(content.begin(), content.begin() +
                                                         static_cast<long>(where), '\n'), fault);
      $$ = at(@$, new Ast::Bibliography(std::move(content)));
    }
  | "newpage" { $$ = at(@$, new Ast::NewPage()); }
  | "blank line" { $$ = at(@$, new Ast::ParagraphBreak()); }
  | "codeFence" "codeContent" { $$ = at(@$, new Ast::CodeBlock(std::move($1), std::move($2))); }
  | "$$" "mathContent" "closing $$"
      { $$ = at(@$, new Ast::DisplayMath(std::move($2), std::move($3))); }
  | "footnoteDef" "text" {
      auto* note = at(@$, new Ast::FootnoteDef(std::move($1), std::string($2)));
      const Xref::Fault fault = Xref::registry.addFootnote(note->id, note->text, note->linenum);
      if (!fault.empty()) throw lexer.errorText(fault.line, fault.message);
      $$ = note;
    }
  | "!--" param_level1_list "--!" { $$ = $2; }
  | "Error" { error(@1, "invalid character"); }
  ;

param_level1_list:
    param_level1_list param_level1 { $$ = $1; $$->params.push_back($2); }
  | param_level1 { $$ = at(@$, new Ast::ParamsLevel1({$1})); }
  ;

param_level1:
    "cover" ":" "default" "{" param_level2_list "}"
      { $$ = at(@$, new Ast::DefaultCoverPage($3, $5)); }
  | "cover" ":" "report" "{" param_level2_list "}"
      { $$ = at(@$, new Ast::ReportCoverPage($3, $5)); }
  | "class" ":" "text" { $$ = at(@$, new Ast::LatexClass(std::string($3))); }
  | "numbered" ":" "text" { $$ = at(@$, new Ast::Numbered(std::string($3))); }
  | "pagenumbering" ":" param_numbering "{" "set" ":" "text" "}"
      { $$ = at(@$, new Ast::PageNumberingAsSet($3, std::string($7))); }
  | "pagenumbering" ":" param_numbering { $$ = at(@$, new Ast::PageNumbering($3)); }
  | "toc" ":" "text" { $$ = at(@$, new Ast::ToC(std::string($3))); }
  | "toc" ":" "custom" "{" toc_params_list "}" { $$ = at(@$, new Ast::ComplexToc($3, $5)); }
  | "lof" ":" "text" { $$ = at(@$, new Ast::LoF(std::string($3))); }
  | "lot" ":" "text" { $$ = at(@$, new Ast::LoT(std::string($3))); }
  | "bibStyle" ":" "text" { $$ = at(@$, new Ast::BibStyle(std::string($3))); }
  | "language" ":" "text" { $$ = at(@$, new Ast::Language(std::string($3))); }
  | "chapters" ":" "text" { $$ = at(@$, new Ast::Chapters(std::string($3))); }
  ;

param_numbering:
    "arabic" { $$ = $1; }
  | "roman" { $$ = $1; }
  | "alph" { $$ = $1; }
  | "gobble" { $$ = $1; }
  ;

multiple_figures_param:
    multiple_figures_param ";" figure_param { $$ = $1; $$->params.push_back($3); }
  | figure_param { $$ = at(@$, new Ast::MultipleFiguresParams({$1})); }
  ;

multiple_figures_label:
    multiple_figures_label "," "figureLabel" { $$ = $1; $$->labels.push_back($3); }
  | "figureLabel" { $$ = at(@$, new Ast::MultipleFiguresLabel({$1})); }
  ;

figure_param:
    figure_param "," "figureLabel" { $$ = $1; $$->params.push_back($3); }
  | "figureLabel" { $$ = at(@$, new Ast::FigureParams({$1})); }
  ;

param_level2_list:
    param_level2_list param_level2 { $$ = $1; $$->params.push_back($2); }
  | param_level2 { $$ = at(@$, new Ast::ParamsLevel2({$1})); }
  ;

toc_params_list:
    toc_params_list toc_params { $$ = $1; $$->params.push_back($2); }
  | toc_params { $$ = at(@$, new Ast::TocParams({$1})); }
  ;

param_level2:
    "title" ":" "text" { $$ = at(@$, new Ast::TitleParamL2(std::string($3))); }
  | "date" ":" "text" { $$ = at(@$, new Ast::DateParamL2(std::string($3))); }
  | "author" ":" "text" { $$ = at(@$, new Ast::AuthorParamL2(std::string($3))); }
  | "institution" ":" "text" { $$ = at(@$, new Ast::InstitutionParamL2(std::string($3))); }
  | "subject" ":" "text" { $$ = at(@$, new Ast::SubjectParamL2(std::string($3))); }
  | "place" ":" "text" { $$ = at(@$, new Ast::PlaceParamL2(std::string($3))); }
  | "logo" ":" "imageText" { $$ = at(@$, new Ast::LogoParamL2($3)); }
  ;

toc_params:
    "depth" ":" "text" { $$ = at(@$, new Ast::DepthParam(std::string($3))); }
  | "spacing" ":" "text" { $$ = at(@$, new Ast::SpacingParam(std::string($3))); }
  ;

%%

namespace Expr {

void Parser::error(const location_type&, const std::string& message) {
  // The line the scanner stands on: the end of a look-ahead over several lines.
  throw lexer.errorText(lexer.getLineNo(), message);
}

}  // namespace Expr
