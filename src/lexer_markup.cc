// Inline markup of running text and list bodies.
#include "lexer.h"

namespace AuxFuncs {

std::string analyzeTextLine(const std::string& line) { return line; }  // TODO(inline)

void analyzeText(std::string& body) { (void)body; }  // TODO(inline)

}  // namespace AuxFuncs
