#pragma once
// List blocks: unordered, ordered, description, to-do and nested lists.

#include <string>

/// What the document's lists need loaded; set by the lists.
extern bool use_enumitem, use_amssymb, use_pifont;

namespace Code {
/// The LaTeX of a list block from its header ("kind;option;option") and body;
/// "" for an unknown kind.
std::string list(const std::string& header, std::string body);
/// Clears the use_* flags above (tests and fuzzing only).
void resetListState();
}  // namespace Code
