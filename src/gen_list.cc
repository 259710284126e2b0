#include "gen_list.h"

#include "gen_latex.h"

namespace Code {

std::string list(const std::string& header, const std::string& body) {
  (void)header;
  (void)body;
  return std::string();  // TODO(lists)
}

}  // namespace Code
