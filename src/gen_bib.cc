#include "gen_bib.h"

#include "gen_latex.h"

namespace Code {

void bibliography(const std::string& text) { (void)text; }  // TODO(bibliography)

}  // namespace Code
