#include "gen_table.h"

#include "gen_latex.h"

namespace Code {

std::string table(std::string& header, std::string& body) {
  (void)header;
  (void)body;
  return std::string();  // TODO(tables)
}

}  // namespace Code
