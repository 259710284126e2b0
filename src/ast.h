#pragma once
// The document tree: what the parser builds and every later stage reads.
// Nodes are plain data; the renderer and the checks dispatch on `kind`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory.h"

/// Bump allocator for tree nodes: blocks that grow from 2 KB to 4 MB (a
/// short document takes little, a long one few faults), never freed during a run.
class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool();
  /// The process-wide pool, created on first use.
  static NodePool& instance();
  /// Memory for one node, 8-byte aligned; null when size is over kBlockSize
  /// or no block can be had.
  void* alloc(size_t size);
  /// Gives every block back.
  void clear();

  static constexpr size_t kBlockSize = 2048;

 private:
  struct Block;
  Block* blocks_ = nullptr;
  size_t used_ = 0;
  size_t next_size_ = kBlockSize;  // data bytes of the next block
};

namespace Ast {

/// Every kind of node. A switch over it has no default, so that the
/// compiler names each place a new kind must be handled.
enum class Kind : std::uint8_t {
  Document,         // Document
  ParameterBlock,   // ParameterBlock: "!-- ... --!"
  DocumentClass,    // Setting
  Numbered,         // Setting
  Chapters,         // Setting
  Abstract,         // Setting: the abstract's text
  Appendix,         // Setting: "yes" starts the appendices
  Language,         // Setting
  PageSetup,        // PageSetup: paper, fontsize, margins, linespacing, twoside
  PageNumbering,    // Setting: the style
  PageNumberingFrom,  // PageNumberingFrom: a style and the first page's number
  TableOfContents,  // Setting: "yes" or anything else
  ListOfFigures,    // Setting
  ListOfTables,     // Setting
  CustomContents,   // CustomContents
  ContentsDepth,    // Setting, in custom contents
  ContentsSpacing,  // Setting, in custom contents
  BibStyle,         // Setting
  BibResource,      // Setting: "bibliography: refs.bib, more.bib"
  DefaultCover,     // Cover
  ReportCover,      // Cover
  CoverField,       // CoverField
  Heading,          // Heading
  Text,             // Text: a run of lines of running text
  ParagraphBreak,   // Node
  NewPage,          // Node
  Figure,           // Figure
  FigureGroup,      // FigureGroup
  Table,            // Table
  List,             // List
  Bibliography,     // Bibliography
  CodeBlock,        // CodeBlock
  DisplayMath,      // DisplayMath
  FootnoteDef,      // FootnoteDef
  MarkdownList,     // MarkdownBlock: "- ", "1. " lines
  Quote,            // MarkdownBlock: "> " lines
  PipeTable,        // MarkdownBlock: a header row, a delimiter row, rows
  Rule,             // Node: "***"
};

/// The name of a kind, as dump() writes it.
const char* kindName(Kind kind);

/// Root of every node; memory comes from the pool and is never given back
/// during a run.
struct Node {
  explicit Node(Kind kind);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  virtual ~Node();

  static void* operator new(size_t size);
  static void operator delete(void*) {}

  const Kind kind;
  int line = 0;    ///< first source line, set by the parser (a source holds fewer than 2^31)
  int column = 0;  ///< where it starts on that line, 1-based, in bytes
};

/// Destroys every node built so far and empties the pool (tests and fuzzing only).
void destroyAllNodes();
/// Where the scanner keeps the converted text of running text lines for the
/// nodes that view it; emptied by destroyAllNodes.
Memory::TextStore& textStore();
/// Whether nodes are listed for destroyAllNodes: a run of the program that
/// ends with the document does without the list, a pointer per node.
extern bool list_nodes;

/// The document: its top-level elements in source order.
struct Document : Node {
  Document() : Node(Kind::Document) {}
  std::vector<Node*> elements;
};

/// A parameter block: its parameters in source order.
struct ParameterBlock : Node {
  ParameterBlock() : Node(Kind::ParameterBlock) {}
  std::vector<Node*> params;
};

/// A parameter with one value as typed (not trimmed): the class, numbered,
/// chapters, language, page numbering, contents pages, depth, spacing and
/// the citation style.
struct Setting : Node {
  Setting(Kind kind, std::string value) : Node(kind), value(std::move(value)) {}
  std::string value;
};

/// A parameter of the page set-up: its name ("paper", "margins", ...) and
/// its value as typed.
struct PageSetup : Setting {
  PageSetup(std::string name, std::string value)
      : Setting(Kind::PageSetup, std::move(value)), name(std::move(name)) {}
  std::string name;
};

/// "pagenumbering: STYLE {set: N}".
struct PageNumberingFrom : Node {
  PageNumberingFrom(std::string style, std::string page)
      : Node(Kind::PageNumberingFrom), style(std::move(style)), page(std::move(page)) {}
  std::string style;
  std::string page;
};

/// "toc: custom { ... }": depth and spacing settings.
struct CustomContents : Node {
  CustomContents() : Node(Kind::CustomContents) {}
  std::vector<Setting*> options;
};

/// One line of a cover: "title: ...", "logo: ..." and the others.
struct CoverField : Node {
  enum class Name : std::uint8_t { Title, Date, Author, Institution, Subject, Place, Logo };
  CoverField(Name name, std::string value)
      : Node(Kind::CoverField), name(name), value(std::move(value)) {}
  const Name name;
  std::string value;  ///< as typed
};

/// "cover: default { ... }" or "cover: report { ... }".
struct Cover : Node {
  explicit Cover(Kind kind) : Node(kind) {}
  std::vector<CoverField*> fields;
};

/// "# text" to "##### text".
struct Heading : Node {
  Heading(int level, std::string text, std::string label)
      : Node(Kind::Heading), level(level), text(std::move(text)), label(std::move(label)) {}
  const int level;    ///< 1 to 5, the number of "#"
  std::string text;   ///< as typed
  std::string label;  ///< "sec:name" or ""
  bool unnumbered = false;  ///< "{-}" or "{.unnumbered}": no number, still in the contents
  bool abstract = false;    ///< "{.abstract}": opens the abstract, up to the next heading
  bool appendix = false;    ///< "{.appendix}": the appendices start here
};

/// Lines of running text as typed, one after the other ("\n" between them),
/// viewed in the scanner's buffer, which lives as long as the tree is read.
struct Text : Node {
  explicit Text(std::string_view text) : Node(Kind::Text), text(text) {}
  std::string_view text;
};

/// Blank lines between two lines of running text, and "---": nodes without data.
struct Mark : Node {
  explicit Mark(Kind kind) : Node(kind) {}
};

/// "![entries](image)": caption, options, placement as written, the label taken out.
struct Figure : Node {
  Figure(std::vector<std::string> entries, std::string image, std::string label)
      : Node(Kind::Figure), entries(std::move(entries)), image(std::move(image)),
        label(std::move(label)) {}
  std::vector<std::string> entries;
  std::string image;
  std::string label;  ///< "fig:name" or ""
};

/// "![{caption, placement}: entries; entries](image, image)".
struct FigureGroup : Node {
  FigureGroup(std::string caption, std::string placement,
              std::vector<std::vector<std::string>> subfigures, std::vector<std::string> images,
              std::string label)
      : Node(Kind::FigureGroup), caption(std::move(caption)), placement(std::move(placement)),
        subfigures(std::move(subfigures)), images(std::move(images)), label(std::move(label)) {}
  std::string caption;
  std::string placement;
  std::vector<std::vector<std::string>> subfigures;  ///< each sub-figure's entries
  std::vector<std::string> images;                   ///< image names, in order
  std::string label;
};

/// "![header]{body}": a pipe or CSV table.
struct Table : Node {
  Table(std::string header, std::string_view body, std::string label)
      : Node(Kind::Table), header(std::move(header)), body(body), label(std::move(label)) {}
  /// Why the body cannot be a CSV table's file name, or null.
  const char* csvNameFault() const;
  std::string header;  ///< "caption;style;options", the label taken out
  std::string_view body;  ///< in the scanner's buffer
  std::string label;
};

/// "[header]{body}": a list block.
struct List : Node {
  List(std::string header, std::string_view body)
      : Node(Kind::List), header(std::move(header)), body(body) {}
  std::string header;
  std::string_view body;  ///< in the scanner's buffer
};

/// A block typed as in Markdown, its lines as they stand.
struct MarkdownBlock : Node {
  MarkdownBlock(Kind kind, std::string_view source) : Node(kind), source(source) {}
  std::string_view source;  ///< in the scanner's buffer
};

/// The bibliography block's text.
struct Bibliography : Node {
  explicit Bibliography(std::string_view content) : Node(Kind::Bibliography), content(content) {}
  std::string_view content;  ///< in the scanner's buffer
  bool numeric_keys = false;  ///< it has entries and every key is a number
};

/// A fenced code block: its language ("" for none) and its lines as typed.
struct CodeBlock : Node {
  CodeBlock(std::string language, std::string content)
      : Node(Kind::CodeBlock), language(std::move(language)), content(std::move(content)) {}
  std::string language;
  std::string content;
};

/// A display between "$$" and "$$"; numbered when it has a label.
struct DisplayMath : Node {
  DisplayMath(std::string content, std::string label)
      : Node(Kind::DisplayMath), content(std::move(content)), label(std::move(label)) {}
  std::string content;
  std::string label;  ///< "eq:name" or ""
};

/// "[^id]: text": the text goes where the id is referred to, the line itself
/// writes nothing.
struct FootnoteDef : Node {
  FootnoteDef(std::string id, std::string text)
      : Node(Kind::FootnoteDef), id(std::move(id)), text(std::move(text)) {}
  std::string id;
  std::string text;
};

/// The nodes a node holds, in order: the elements of the document, the
/// parameters of a block, the fields of a cover, the options of custom
/// contents; none for the other kinds. The one place that knows containment.
std::vector<const Node*> children(const Node& node);

/// "Kind[child, child]" for a tree, by kind names (a heading with its level,
/// a cover field with its name); parser tests compare it.
std::string dump(const Node& node);

}  // namespace Ast

/// Clears every process-wide flag, registry and the node pool, each module
/// its own. Only tests and the fuzzer call it; a normal run handles one
/// document and never resets.
void resetGlobalState();
