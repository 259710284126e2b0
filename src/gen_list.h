#pragma once
// List blocks: unordered, ordered, description, to-do and nested lists.

#include <string>
#include <string_view>

namespace Code {
/// What the lists written so far need loaded.
struct ListNeeds {
  bool enumitem = false, amssymb = false, pifont = false;
};
/// Appends the LaTeX of a list block, from its header ("kind;option;option")
/// and body, to out (nothing for an unknown kind); notes in needs what it
/// needs loaded. line: the list's source line, which references in it name.
/// One list can be most of the document: it is written straight into out.
void appendList(std::string& out, std::string_view header, std::string_view body, long line,
                ListNeeds& needs);
/// The same as a text of its own.
std::string list(std::string_view header, std::string_view body, ListNeeds& needs, long line = 0);
}  // namespace Code
