#pragma once
// List blocks: unordered, ordered, description, to-do and nested lists.

#include <string>
