#pragma once
// Table blocks: pipe tables in three styles and CSV tables.
//
// Every pipe table is written in one pass over its body, straight into the
// text that is returned: a table can be most of the document, so no row and
// no cell gets a string of its own. The classes are the ways to build one
// table; their constructors record in the use_* flags what the document
// must load.

#include <array>
#include <string>
#include <string_view>
#include <vector>

/// What the document's tables need loaded; set by the table classes.
extern bool use_siunitx, use_booktabs, use_xcolor, use_colortbl, use_pgfplotstable;

namespace Code {
/// The LaTeX of a table block from its header ("caption;style;options") and body.
std::string table(std::string& header, std::string& body);
/// The same for a body that nothing reads afterwards: it is freed before
/// the text is returned.
std::string table(std::string& header, std::string&& body);
/// Appends that text to out instead: a large table then needs no text of
/// its own besides the document's. What out holds already changes nothing.
void appendTable(std::string& out, std::string& header, std::string&& body);
/// Clears the use_* flags above (tests and fuzzing only).
void resetTableState();
}  // namespace Code

namespace Code::Tables {
/// True when the style or option field of a table header contains "csv".
bool isCSV(const std::array<std::string, 3>& fields);
/// The row colour named after the first hyphen of a style field, or "undefined".
std::string getColorTable(const std::string& style);
/// The body lines of a table block: header row, alignment row, data rows.
std::vector<std::string> splitRows(const std::string& body);
/// The column letter for one alignment cell: 'c', 'l', 'r' or 'S' (numbers).
char columnKind(std::string_view cell);

/// The five looks of a pipe table.
enum class Style { kBoxed, kRules, kRulesShaded, kSummary, kSummaryShaded };
}  // namespace Code::Tables

/// A plain pipe table: boxed cells with \hline between rows.
class Table {
 public:
  Table(std::string body, const std::string& caption_text);
  /// The whole float.
  std::string getCode() const;
  /// The column specification for an alignment row, e.g. "|l|r|".
  std::string getAlign(const std::string& row) const;

 protected:
  Table(std::string body, const std::string& caption_text, Code::Tables::Style style,
        std::string color_name);

  std::string body;
  std::string caption;
  Code::Tables::Style style;
  std::string color;
};

/// booktabs rules above and below the header and below the last row; the
/// column specification has no vertical bars, e.g. "lcr".
class TableStyle1 : public Table {
 public:
  TableStyle1(std::string body, const std::string& caption_text);

 protected:
  TableStyle1(std::string body, const std::string& caption_text, Code::Tables::Style style,
              std::string color_name);
};

/// Style 1 with the data rows shaded alternately.
class TableStyle1Colored : public TableStyle1 {
 public:
  TableStyle1Colored(std::string body, const std::string& caption_text,
                     const std::string& color_name);

 protected:
  TableStyle1Colored(std::string body, const std::string& caption_text, Code::Tables::Style style,
                     std::string color_name);
};

/// Style 1 with a rule above the last data row, for a summary row.
class TableStyle2 : public TableStyle1 {
 public:
  TableStyle2(std::string body, const std::string& caption_text);
};

/// Style 2 with the header and the last data row shaded.
class TableStyle2Colored : public TableStyle1Colored {
 public:
  TableStyle2Colored(std::string body, const std::string& caption_text,
                     const std::string& color_name);
};

/// A table that pgfplotstable reads from a CSV file when LaTeX runs; the text
/// is complete once the constructor returns.
class TableCSV {
 public:
  TableCSV(const std::string& file_name, const std::string& caption_text);
  std::string getCode() const { return code; }

 protected:
  /// The five looks as for pipe tables, by the same names.
  TableCSV(const std::string& file_name, const std::string& caption_text,
           Code::Tables::Style style, const std::string& color_name);

  std::string code;
};

class TableCSVStyle1 : public TableCSV {
 public:
  TableCSVStyle1(const std::string& file_name, const std::string& caption_text);

 protected:
  TableCSVStyle1(const std::string& file_name, const std::string& caption_text,
                 Code::Tables::Style style, const std::string& color_name);
};

class TableCSVStyle1Colored : public TableCSVStyle1 {
 public:
  TableCSVStyle1Colored(const std::string& file_name, const std::string& caption_text,
                        const std::string& color_name);

 protected:
  TableCSVStyle1Colored(const std::string& file_name, const std::string& caption_text,
                        Code::Tables::Style style, const std::string& color_name);
};

class TableCSVStyle2 : public TableCSVStyle1 {
 public:
  TableCSVStyle2(const std::string& file_name, const std::string& caption_text);
};

class TableCSVStyle2Colored : public TableCSVStyle1Colored {
 public:
  TableCSVStyle2Colored(const std::string& file_name, const std::string& caption_text,
                        const std::string& color_name);
};
