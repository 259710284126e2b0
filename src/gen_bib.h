#pragma once
// The bibliography block and its BibTeX database file.

#include <string>
