#pragma once
// List blocks: unordered, ordered, description, to-do and nested lists.

#include <string>
#include <string_view>

namespace Xref {
class Registry;
}

namespace Code {
/// Where a list stands: its source line, which references in it name, and
/// the registry that notes them.
struct ListSource {
  long line;
  Xref::Registry& registry;
};
/// What the lists written so far need loaded.
struct ListNeeds {
  bool enumitem = false, amssymb = false, pifont = false;
};
/// Appends the LaTeX of a list block, from its header ("kind;option;option")
/// and body, to out (nothing for an unknown kind); notes in needs what it
/// needs loaded. One list can be most of the document: it is written straight
/// into out.
void appendList(std::string& out, std::string_view header, std::string_view body,
                const ListSource& source, ListNeeds& needs);
}  // namespace Code
