#pragma once
// List blocks: unordered, ordered, description, to-do and nested lists.

#include <array>
#include <string>
#include <vector>

/// What the document's lists need loaded; set by the list classes.
extern bool use_enumitem, use_amssymb, use_pifont;

namespace Code {
/// The LaTeX of a list block from its header ("kind;option;option") and body;
/// "" for an unknown kind.
std::string list(const std::string& header, std::string body);
/// Clears the use_* flags above (tests and fuzzing only).
void resetListState();
}  // namespace Code

/// The three header fields of a list block: kind, first and second parameter.
using ListHeader = std::array<std::string, 3>;

/// One list block turned into LaTeX. Objects are used where they are made and
/// are never deleted through a base pointer, hence the protected destructor.
class List {
 public:
  List(const ListHeader& header, std::string body);
  /// The whole LaTeX text of the list.
  virtual std::string getCode() = 0;
  /// The text between the opening and the closing of the environment.
  virtual std::string getContent() = 0;
  /// The LaTeX of the entries.
  virtual std::string generateItems() = 0;
  /// The enumitem option for one trimmed parameter.
  virtual std::string getParamCode(const std::string& param) = 0;

  /// Splits the body into its non-empty lines.
  void fillItemsVector();
  /// The bracketed enumitem options from header fields 1 and 2, or "".
  std::string getParams();
  std::string trim(const std::string& s) const;
  std::string getBegin() const { return begin; }
  std::string getEnd() const { return end; }

 protected:
  ~List() = default;
  // The flat kinds: getBegin() + getContent() + getEnd(), and the entries of the body.
  std::string wrapped();
  std::string entryLines();

  const ListHeader& headerFields;
  std::string text;
  std::vector<std::string> items;
  std::string begin;
  std::string end;
};

class OrderedList final : public List {
 public:
  OrderedList(const ListHeader& header, std::string body);
  std::string getCode() override;
  std::string getContent() override;
  std::string generateItems() override;
  std::string getParamCode(const std::string& param) override;
  void setBegin(const std::string& options);
  void setEnd();
};

class UnorderedList final : public List {
 public:
  UnorderedList(const ListHeader& header, std::string body);
  std::string getCode() override;
  std::string getContent() override;
  std::string generateItems() override;
  std::string getParamCode(const std::string& param) override;
  void setBegin(const std::string& options);
  void setEnd();
};

class DescriptionList final : public List {
 public:
  DescriptionList(const ListHeader& header, std::string body);
  std::string getCode() override;
  std::string getContent() override;
  std::string generateItems() override;
  std::string getParamCode(const std::string& param) override;
  void setBegin(const std::string& options);
  void setEnd();
};

/// Check boxes: an itemize holding the todolist environment of the preamble.
class ToDoList final : public List {
 public:
  ToDoList(const ListHeader& header, std::string body);
  std::string getCode() override;
  std::string getContent() override;
  std::string generateItems() override;
  std::string getParamCode(const std::string& param) override;
  void setBegin();
  void setEnd();
};

/// Up to six levels by indentation of four spaces each: enumerate for the
/// four outer levels, itemize for the two inner ones.
class NestedList final : public List {
 public:
  static constexpr int kLevels = 6;

  NestedList(const ListHeader& header, std::string body);
  std::string getCode() override;
  std::string getContent() override;
  std::string generateItems() override;
  std::string getParamCode(const std::string& param) override;

  /// Opens the level's environment unless it is open, then adds the entry.
  std::string getBeginEnvAndItems(int level, const std::string& line, const std::string& env);
  /// One \item line, indented by tabs[depth].
  std::string getItem(const std::string& line, int depth);
  std::string getBegin(const std::string& env) const { return "\\begin{" + env + "}\n"; }
  std::string getEnd(const std::string& env) const { return "\\end{" + env + "}\n"; }

 private:
  // Closes every open level deeper than `level`, innermost first.
  std::string closeDeeperThan(int level);

  // Spaces before each entry's first other character; kNoLevel for a blank line.
  std::vector<int> levels;
  std::array<bool, kLevels> opened{};
  std::array<std::string, kLevels + 1> tabs;
};
