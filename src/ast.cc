/*
 * Keeps the memory and lifetime of the document tree's nodes and gives the tree's readers two
 * helpers, a walk over a node's children and a one-line text form. Creating a node draws memory
 * from the shared pool through its operator new, then the base constructor enters the node in a
 * list. destroyAllNodes goes through that list to run destructors, then empties the pool and the
 * text store, so pointers and views into the tree are dead afterwards. The readers choose the
 * concrete type from the node's kind, which must therefore match the object that was built.
 */
#include "ast.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "gen_latex.h"
#include "gen_table.h"

// ---------------------------------------------------------------------------
// Node pool

struct NodePool::Block {
  Block* next;
  size_t size;  // bytes of data, which follow the header
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {
// Doubling from 2048 bytes reaches this cap, 4194304, with the twelfth block; later blocks stay at
// that size.
constexpr size_t kLargestBlock = size_t{4} << 20;
}  // namespace

NodePool::~NodePool() { clear(); }

NodePool& NodePool::instance() {
  static NodePool* pool = new NodePool();  // lives until exit: nodes outlive every static
  return *pool;
}

void* NodePool::alloc(size_t size) {
  // Rounds up to a multiple of 8, so a request for 41 bytes takes 48. used_ then stays a multiple
  // of 8 and the next node starts aligned.
  size = (size + 7) & ~size_t{7};
  // used_ counts bytes in the newest block only, the head of the list, so older blocks are not
  // searched for room.
  if (blocks_ != nullptr && used_ + size <= blocks_->size) {
    void* p = blocks_->data() + used_;
    used_ += size;
    return p;
  }
  // No block holds less than kBlockSize, so a request that passes this test fits a new block
  // without a second check.
  if (size > kBlockSize) return nullptr;
  const size_t data = next_size_;
  Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + data));
  if (b == nullptr) return nullptr;
  // Grown only once malloc has succeeded: a failed request leaves the pool as it was.
  next_size_ = std::min(next_size_ * 2, kLargestBlock);
  Memory::preferHugePages(b, sizeof(Block) + data);
  b->size = data;
  b->next = blocks_;
  blocks_ = b;
  // The new block already holds this request at its start. Whatever was left at the end of the
  // former block stays unused until clear().
  used_ = size;
  return b->data();
}

// Runs no destructors, so strings and vectors owned by nodes must be released before this.
void NodePool::clear() {
  while (blocks_ != nullptr) {
    // Read before the free, since the link lives inside the block being freed.
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
  used_ = 0;
  // Back to the small first block, so the pool can be used again as if new.
  next_size_ = kBlockSize;
}

// ---------------------------------------------------------------------------
// Nodes

namespace Ast {

namespace {
// Every node ever built, so that tests and the fuzzer can run destructors.
std::vector<Node*>& allNodes() {
  static std::vector<Node*> nodes;
  return nodes;
}
}  // namespace

// Set this before the first node is built. A node created while it is false gets no destructor
// call from destroyAllNodes, though its pool memory still goes.
bool list_nodes = true;

Node::Node(Kind kind) : kind(kind) {
  if (list_nodes) allNodes().push_back(this);
}

Node::~Node() = default;

// Turns the pool's null into bad_alloc, because a throwing operator new must not return null. The
// matching operator delete does nothing, so deleting a node runs its destructor without freeing
// its slot, and a listed node would be destroyed a second time later.
void* Node::operator new(size_t size) {
  void* p = NodePool::instance().alloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void destroyAllNodes() {
  std::vector<Node*>& nodes = allNodes();
  // Newest first, and before the pool is cleared, because the destructors read the nodes' own
  // memory. The virtual destructor reaches the strings and vectors of the derived type.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) (*it)->~Node();
  nodes.clear();
  nodes.shrink_to_fit();
  NodePool::instance().clear();
  textStore().clear();
}

Memory::TextStore& textStore() {
  static Memory::TextStore store;
  return store;
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Document: return "Document";
    case Kind::ParameterBlock: return "ParameterBlock";
    case Kind::DocumentClass: return "DocumentClass";
    case Kind::Numbered: return "Numbered";
    case Kind::Chapters: return "Chapters";
    case Kind::Abstract: return "Abstract";
    case Kind::Appendix: return "Appendix";
    case Kind::Language: return "Language";
    case Kind::PageSetup: return "PageSetup";
    case Kind::PageNumbering: return "PageNumbering";
    case Kind::PageNumberingFrom: return "PageNumberingFrom";
    case Kind::TableOfContents: return "TableOfContents";
    case Kind::ListOfFigures: return "ListOfFigures";
    case Kind::ListOfTables: return "ListOfTables";
    case Kind::CustomContents: return "CustomContents";
    case Kind::ContentsDepth: return "ContentsDepth";
    case Kind::ContentsSpacing: return "ContentsSpacing";
    case Kind::BibStyle: return "BibStyle";
    case Kind::BibResource: return "BibResource";
    case Kind::DefaultCover: return "DefaultCover";
    case Kind::ReportCover: return "ReportCover";
    case Kind::CoverField: return "CoverField";
    case Kind::Heading: return "Heading";
    case Kind::Text: return "Text";
    case Kind::ParagraphBreak: return "ParagraphBreak";
    case Kind::NewPage: return "NewPage";
    case Kind::Figure: return "Figure";
    case Kind::FigureGroup: return "FigureGroup";
    case Kind::Table: return "Table";
    case Kind::List: return "List";
    case Kind::Bibliography: return "Bibliography";
    case Kind::CodeBlock: return "CodeBlock";
    case Kind::DisplayMath: return "DisplayMath";
    case Kind::FootnoteDef: return "FootnoteDef";
    case Kind::MarkdownList: return "MarkdownList";
    case Kind::Quote: return "Quote";
    case Kind::PipeTable: return "PipeTable";
    case Kind::Rule: return "Rule";
  }
  return "?";  // not a kind: a value the enum does not name
}

namespace {
// A template because the lists differ in element type (Node, Setting, CoverField); the copy
// converts each pointer to const Node*.
template <typename List>
std::vector<const Node*> held(const List& list) {
  return {list.begin(), list.end()};
}

const char* coverFieldName(CoverField::Name name) {
  switch (name) {
    case CoverField::Name::Title: return "title";
    case CoverField::Name::Date: return "date";
    case CoverField::Name::Author: return "author";
    case CoverField::Name::Institution: return "institution";
    case CoverField::Name::Subject: return "subject";
    case CoverField::Name::Place: return "place";
    case CoverField::Name::Logo: return "logo";
  }
  return "?";
}
}  // namespace

std::vector<const Node*> children(const Node& node) {
  switch (node.kind) {
    case Kind::Document:
      return held(static_cast<const Document&>(node).elements);
    case Kind::ParameterBlock:
      return held(static_cast<const ParameterBlock&>(node).params);
    case Kind::DefaultCover:
    case Kind::ReportCover:
      return held(static_cast<const Cover&>(node).fields);
    case Kind::CustomContents:
      return held(static_cast<const CustomContents&>(node).options);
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
    case Kind::ContentsDepth:
    case Kind::ContentsSpacing:
    case Kind::BibStyle:
    case Kind::BibResource:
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
      return {};
  }
  return {};
}

// Goes down the tree depth first. A document with a level 2 heading and a text gives
// "Document[Heading2, Text]", and a cover's title line gives "CoverField:title".
std::string dump(const Node& node) {
  std::string out = kindName(node.kind);
  if (node.kind == Kind::Heading) out += std::to_string(static_cast<const Heading&>(node).level);
  if (node.kind == Kind::CoverField)
    out = out + ":" + coverFieldName(static_cast<const CoverField&>(node).name);
  // Every node that holds others holds at least one.
  const std::vector<const Node*> list = children(node);
  if (list.empty()) return out;
  out += "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += dump(*list[i]);
  }
  return out + "]";
}

// Tables that are not CSV pass whatever they hold. For a CSV table "50%.csv" gets the message and
// "data_1.csv" gets null, as an underscore is not in the set. The message is a literal, so the
// caller frees nothing.
const char* Table::csvNameFault() const {
  // LaTeX reads a CSV table's body as a file name: characters that are
  // commands to it cannot stand there.
  if (Code::Tables::isCSV(Code::Logic::getParams(header)) &&
      body.find_first_of("\\{}#%$&^~") != std::string::npos)
    return "a CSV file name cannot hold \\ { } # % $ & ^ ~";
  return nullptr;
}

}  // namespace Ast

// ---------------------------------------------------------------------------
// Reset for tests and the fuzzer

void resetGlobalState() { Ast::destroyAllNodes(); }
