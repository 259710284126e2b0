#pragma once
// The document tree: a node pool and the node classes that the parser builds
// and that generate their LaTeX text.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "memory.h"

/// Bump allocator for tree nodes: blocks that grow from 2 KB to 4 MB (a
/// short document takes little, a long one few faults), never freed during a run.
class YYNODESTATE {
 public:
  YYNODESTATE();
  virtual ~YYNODESTATE();
  /// The process-wide pool, created on first use.
  static YYNODESTATE* getState();
  /// Memory for one node, 8-byte aligned; null when size is over kBlockSize.
  void* alloc(size_t size);
  void dealloc(void* ptr, size_t size);
  bool push();
  void pop();
  void clear();
  /// Called when no new block can be obtained.
  virtual void failed();

  static constexpr size_t kBlockSize = 2048;

 private:
  struct Block;
  struct Saved;
  void freeBlocksAfter(Block* keep);

  static YYNODESTATE* state__;
  Block* blocks_ = nullptr;
  Saved* saved_ = nullptr;
  size_t used_ = 0;
  size_t next_size_ = kBlockSize;  // data bytes of the next block
};

namespace Ast {

constexpr int AstNode_kind = 1;
constexpr int Element_kind = 2;
constexpr int BlockElement_kind = 3;
constexpr int ParamsLevel1_kind = 4;
constexpr int ParamsLevel2_kind = 5;
constexpr int TocParams_kind = 6;
constexpr int FigureParams_kind = 7;
constexpr int MultipleFiguresParams_kind = 8;
constexpr int MultipleFiguresLabel_kind = 9;
constexpr int LatexClass_kind = 10;
constexpr int Numbered_kind = 11;
constexpr int PageNumbering_kind = 12;
constexpr int Section_kind = 13;
constexpr int SubSection_kind = 14;
constexpr int SubSubSection_kind = 15;
constexpr int Paragraph_kind = 16;
constexpr int SubParagraph_kind = 17;
constexpr int PlainText_kind = 18;
constexpr int TitleParamL2_kind = 19;
constexpr int DateParamL2_kind = 20;
constexpr int AuthorParamL2_kind = 21;
constexpr int InstitutionParamL2_kind = 22;
constexpr int SubjectParamL2_kind = 23;
constexpr int PlaceParamL2_kind = 24;
constexpr int LogoParamL2_kind = 25;
constexpr int ToC_kind = 26;
constexpr int LoF_kind = 27;
constexpr int LoT_kind = 28;
constexpr int DepthParam_kind = 29;
constexpr int SpacingParam_kind = 30;
constexpr int BibStyle_kind = 31;
constexpr int Bibliography_kind = 32;
constexpr int Figure_kind = 33;
constexpr int Table_kind = 34;
constexpr int List_kind = 35;
constexpr int MultipleFigures_kind = 36;
constexpr int PageNumberingAsSet_kind = 37;
constexpr int DefaultCoverPage_kind = 38;
constexpr int ReportCoverPage_kind = 39;
constexpr int ComplexToc_kind = 40;
constexpr int NewPage_kind = 41;
constexpr int Language_kind = 42;
constexpr int Chapters_kind = 43;
constexpr int ParagraphBreak_kind = 44;
constexpr int CodeBlock_kind = 45;
constexpr int DisplayMath_kind = 46;
constexpr int FootnoteDef_kind = 47;

/// Root of every node; memory comes from the pool and is never given back.
class AstNode {
 public:
  AstNode();
  /// The node's LaTeX text; each node is generated once.
  virtual std::string genLatex() = 0;
  /// True for the node's own kind and the kinds of its bases.
  virtual bool isA(int k) const { return k == AstNode_kind; }
  virtual const char* getKindName() const { return "AstNode"; }
  virtual ~AstNode();

  static void* operator new(size_t size);
  static void operator delete(void* ptr, size_t size);

  int kind;
  int linenum = 0;  ///< first source line, set by the parser (a source holds fewer than 2^31)
};

class Element : public AstNode {
 public:
  Element() { kind = Element_kind; }
  bool isA(int k) const override { return k == Element_kind || AstNode::isA(k); }
  const char* getKindName() const override { return "Element"; }
};

/// Destroys every node built so far and empties the pool (tests and fuzzing only).
void destroyAllNodes();
/// Where the scanner keeps the converted text of running text lines for the
/// nodes that view it; emptied by destroyAllNodes.
Memory::TextStore& textStore();
/// Whether nodes are listed for destroyAllNodes: a run of the program that
/// ends with the document does without the list, a pointer per node.
extern bool list_nodes;

#define FOLIO_NODE(Name)                                                          \
  std::string genLatex() override;                                                \
  bool isA(int k) const override { return k == Name##_kind || Element::isA(k); } \
  const char* getKindName() const override { return #Name; }

class FigureParams;
class MultipleFiguresParams;
class MultipleFiguresLabel;
class ParamsLevel2;
class TocParams;

/// The start of a run of output lines and the source line that wrote it.
struct OutputSpan {
  long first_line;   ///< 1-based line of the generated text
  long source_line;  ///< 0 for the document frame, which no element wrote
};

/// The same while the text is generated: noted when a piece is appended, as
/// its offset in the text of the node that holds it.
struct TextSpan {
  size_t offset;
  long source_line;
};

/// The document: its top-level elements in source order.
class BlockElement : public Element {
 public:
  explicit BlockElement(std::vector<Element*> elements) : elements(std::move(elements)) {
    kind = BlockElement_kind;
  }
  FOLIO_NODE(BlockElement)
  /// Writes the body into code and returns the head that goes in front of it,
  /// known only once the body is written; genLatex joins the two. Without a
  /// line map and with nothing to resolve, the lines of running text are not
  /// copied: code holds the rest, and in_place where each text goes.
  std::string genBody();
  /// The body genBody made, its texts in their places.
  void writeBody(std::ostream& out) const;
  /// Puts the texts left in place into code, which then holds the whole body.
  void joinBody();
  /// The source line that wrote line n of the generated document (0: none).
  long sourceLine(long n) const;
  std::vector<Element*> elements;
  std::vector<OutputSpan> line_map;  ///< filled by genLatex, in output order
  std::string code;  ///< the body, then the document
  /// Texts that belong in code at an offset, in order.
  std::vector<std::pair<size_t, std::string_view>> in_place;
  bool map_lines = true;  ///< whether genLatex fills line_map (only --pdf reads it)
};

/// Holds a list of parameter nodes and generates them in order; a parameter
/// block and a cover's list also note where each parameter's text starts.
#define FOLIO_PARAM_LIST(Name)                                                      \
  class Name : public Element {                                                     \
   public:                                                                          \
    explicit Name(std::vector<Element*> params) : params(std::move(params)) {       \
      kind = Name##_kind;                                                           \
    }                                                                               \
    FOLIO_NODE(Name)                                                                \
    std::vector<Element*> params;                                                   \
    std::vector<TextSpan> spans; /**< offsets into code, in order */              \
    std::string code;                                                               \
  };

FOLIO_PARAM_LIST(ParamsLevel1)
FOLIO_PARAM_LIST(ParamsLevel2)
FOLIO_PARAM_LIST(TocParams)

/// The bracket entries of a figure or sub-figure: caption, options, placement.
class FigureParams : public Element {
 public:
  explicit FigureParams(std::vector<std::string> params) : params(std::move(params)) {
    kind = FigureParams_kind;
  }
  FOLIO_NODE(FigureParams)
  std::vector<std::string> params;
  std::string code;
};

class MultipleFiguresParams : public Element {
 public:
  explicit MultipleFiguresParams(std::vector<FigureParams*> params) : params(std::move(params)) {
    kind = MultipleFiguresParams_kind;
  }
  FOLIO_NODE(MultipleFiguresParams)
  std::vector<FigureParams*> params;
  std::string code;
};

class MultipleFiguresLabel : public Element {
 public:
  explicit MultipleFiguresLabel(std::vector<std::string> labels) : labels(std::move(labels)) {
    kind = MultipleFiguresLabel_kind;
  }
  FOLIO_NODE(MultipleFiguresLabel)
  std::vector<std::string> labels;
  std::string code;
};

/// A node with one string field.
#define FOLIO_STRING_NODE(Name, field)                                           \
  class Name : public Element {                                                  \
   public:                                                                       \
    explicit Name(std::string field) : field(std::move(field)) { kind = Name##_kind; } \
    FOLIO_NODE(Name)                                                             \
    std::string field;                                                           \
  };

FOLIO_STRING_NODE(LatexClass, value)
FOLIO_STRING_NODE(Numbered, value)
FOLIO_STRING_NODE(PageNumbering, style)
FOLIO_STRING_NODE(Section, text)
FOLIO_STRING_NODE(SubSection, text)
FOLIO_STRING_NODE(SubSubSection, text)
FOLIO_STRING_NODE(Paragraph, text)
FOLIO_STRING_NODE(SubParagraph, text)
/// A line of running text, converted; the text lives in textStore().
class PlainText : public Element {
 public:
  explicit PlainText(std::string_view text) : text(text) { kind = PlainText_kind; }
  FOLIO_NODE(PlainText)
  std::string_view text;
};
FOLIO_STRING_NODE(TitleParamL2, value)
FOLIO_STRING_NODE(DateParamL2, value)
FOLIO_STRING_NODE(AuthorParamL2, value)
FOLIO_STRING_NODE(InstitutionParamL2, value)
FOLIO_STRING_NODE(SubjectParamL2, value)
FOLIO_STRING_NODE(PlaceParamL2, value)
FOLIO_STRING_NODE(LogoParamL2, value)
FOLIO_STRING_NODE(ToC, value)
FOLIO_STRING_NODE(LoF, value)
FOLIO_STRING_NODE(LoT, value)
FOLIO_STRING_NODE(DepthParam, value)
FOLIO_STRING_NODE(SpacingParam, value)
FOLIO_STRING_NODE(BibStyle, style)
FOLIO_STRING_NODE(Bibliography, content)
FOLIO_STRING_NODE(Language, value)
FOLIO_STRING_NODE(Chapters, value)

class Figure : public Element {
 public:
  Figure(FigureParams* params, std::string path) : params(params), path(std::move(path)) {
    kind = Figure_kind;
  }
  FOLIO_NODE(Figure)
  FigureParams* params;
  std::string path;
  std::string code;
};

/// A block with a header text and a body text (tables and lists).
#define FOLIO_BLOCK_NODE(Name)                                                     \
  class Name : public Element {                                                    \
   public:                                                                         \
    Name(std::string params, std::string content)                                  \
        : params(std::move(params)), content(std::move(content)) {                 \
      kind = Name##_kind;                                                          \
    }                                                                              \
    FOLIO_NODE(Name)                                                               \
    std::string params;                                                            \
    std::string content;                                                           \
    std::string code;                                                              \
  };

FOLIO_BLOCK_NODE(List)

class Table : public Element {
 public:
  Table(std::string params, std::string content)
      : params(std::move(params)), content(std::move(content)) {
    kind = Table_kind;
  }
  FOLIO_NODE(Table)
  /// Why the body cannot be a CSV table's file name, or null.
  const char* csvNameFault() const;
  std::string params;
  std::string content;
  std::string code;
};

class MultipleFigures : public Element {
 public:
  MultipleFigures(std::string caption, std::string placement, MultipleFiguresParams* params,
                  MultipleFiguresLabel* labels)
      : caption(std::move(caption)), placement(std::move(placement)), params(params),
        labels(labels) {
    kind = MultipleFigures_kind;
  }
  FOLIO_NODE(MultipleFigures)
  std::string caption;
  std::string placement;
  MultipleFiguresParams* params;
  MultipleFiguresLabel* labels;
  std::string code;
};

class PageNumberingAsSet : public Element {
 public:
  PageNumberingAsSet(std::string style, std::string page)
      : style(std::move(style)), page(std::move(page)) {
    kind = PageNumberingAsSet_kind;
  }
  FOLIO_NODE(PageNumberingAsSet)
  std::string style;
  std::string page;
};

/// A parameter with a keyword text and a list of sub-parameters; a cover
/// notes where its own text and its parameters' texts start.
#define FOLIO_GROUP_NODE(Name, ListType)                                          \
  class Name : public Element {                                                   \
   public:                                                                        \
    Name(std::string type, ListType* params) : type(std::move(type)), params(params) { \
      kind = Name##_kind;                                                         \
    }                                                                             \
    FOLIO_NODE(Name)                                                              \
    std::string type;                                                             \
    ListType* params;                                                             \
    std::vector<TextSpan> spans; /**< offsets into code, in order */              \
    std::string code;                                                             \
  };

FOLIO_GROUP_NODE(DefaultCoverPage, ParamsLevel2)
FOLIO_GROUP_NODE(ReportCoverPage, ParamsLevel2)
FOLIO_GROUP_NODE(ComplexToc, TocParams)

class NewPage : public Element {
 public:
  NewPage() { kind = NewPage_kind; }
  FOLIO_NODE(NewPage)
};

/// Blank lines between two lines of running text: the end of a paragraph.
class ParagraphBreak : public Element {
 public:
  ParagraphBreak() { kind = ParagraphBreak_kind; }
  FOLIO_NODE(ParagraphBreak)
};

/// A fenced code block: its language ("" for none) and its lines as typed.
class CodeBlock : public Element {
 public:
  CodeBlock(std::string language, std::string content)
      : language(std::move(language)), content(std::move(content)) {
    kind = CodeBlock_kind;
  }
  FOLIO_NODE(CodeBlock)
  std::string language;
  std::string content;
};

/// A display between "$$" and "$$"; numbered when it has a label.
class DisplayMath : public Element {
 public:
  DisplayMath(std::string content, std::string label)
      : content(std::move(content)), label(std::move(label)) {
    kind = DisplayMath_kind;
  }
  FOLIO_NODE(DisplayMath)
  std::string content;
  std::string label;  ///< "eq:name" or ""
};

/// "[^id]: text": the text goes where the id is referred to, the line itself
/// writes nothing.
class FootnoteDef : public Element {
 public:
  FootnoteDef(std::string id, std::string text) : id(std::move(id)), text(std::move(text)) {
    kind = FootnoteDef_kind;
  }
  FOLIO_NODE(FootnoteDef)
  std::string id;
  std::string text;
};

#undef FOLIO_PARAM_LIST
#undef FOLIO_STRING_NODE
#undef FOLIO_BLOCK_NODE
#undef FOLIO_GROUP_NODE

/// The nodes a node holds, in order: the elements of the document, the
/// parameters of a parameter list, the list of a cover or of a custom
/// contents setting; none for the other kinds.
std::vector<const Element*> children(const AstNode* node);

/// "Kind[child, child]" for a tree, by kind names, and "Kind(list)" for a
/// cover or custom contents setting; parser tests compare it.
std::string dump(const AstNode* node);

/// Stops the program on a node of no known kind: a fault of the program.
[[noreturn]] void impossibleKind(const AstNode* node);

}  // namespace Ast

/// Clears every process-wide flag, registry and the node pool, each module
/// its own. Only tests and the fuzzer call it; a normal run handles one
/// document and never resets.
void resetGlobalState();
