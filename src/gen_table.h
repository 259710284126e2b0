#pragma once
// Table blocks: pipe tables in three styles and CSV tables.

#include <string>
