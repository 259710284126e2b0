#pragma once
// Table blocks: pipe tables in three styles and CSV tables.
//
// The classes have no virtual operations: each one hides its base's getCode,
// getContent and getRows, and the dispatcher Code::table always calls the
// concrete class. Constructors record in the use_* flags what the document
// must load.

#include <array>
#include <string>
#include <vector>

/// What the document's tables need loaded; set by the table classes.
extern bool use_siunitx, use_booktabs, use_xcolor, use_colortbl, use_pgfplotstable;

namespace Code {
/// The LaTeX of a table block from its header ("caption;style;options") and body.
std::string table(std::string& header, std::string& body);
/// The same for a body that nothing reads afterwards: a pipe table takes it over.
std::string table(std::string& header, std::string&& body);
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
char columnKind(const std::string& cell);
}  // namespace Code::Tables

/// A plain pipe table: boxed cells with \hline between rows.
class Table {
 public:
  Table(std::string body, const std::string& caption_text);
  std::string getBegin() const { return begin; }
  std::string getCentering() const { return centering; }
  std::string getCaption() const { return caption; }
  std::string getEnd() const { return end; }
  /// The whole float; consumes the body, so call it once.
  std::string getCode();
  /// The tabular environment.
  std::string getContent();
  /// Splits the body into rows.
  void fillRowsVector();
  /// The header cells in bold, joined by " & ".
  std::string getHeader(const std::string& row) const;
  /// The cells of the alignment row, untrimmed.
  std::vector<std::string> getFormatAlign(const std::string& row) const;
  /// The column specification with vertical bars, e.g. "|l|r|".
  std::string getAlign(const std::string& row);
  /// The data rows, each closed by \hline.
  std::string getRows();

 protected:
  void setBegin();
  void setCentering();
  void setCaption(const std::string& caption_text);
  void setEnd();
  /// Splits the body and opens the tabular: column specification (boxed: with
  /// vertical bars), head, header cells, header_end. Leaves the data rows in rows.
  std::string openTabular(bool boxed, const std::string& head, const std::string& header_end);
  /// The float around a tabular.
  std::string wrap(std::string content) const;

  std::vector<std::string> rows;
  std::string begin;
  std::string centering;
  std::string text;
  std::string caption;
  std::string end;
};

/// booktabs rules above and below the header and below the last row.
class TableStyle1 : public Table {
 public:
  TableStyle1(std::string body, const std::string& caption_text);
  std::string getCode();
  std::string getContent();
  /// One letter per column, no vertical bars, e.g. "lcr".
  std::string getAlign(const std::string& row);
  std::string getRows();
};

/// Style 1 with the data rows shaded alternately.
class TableStyle1Colored : public TableStyle1 {
 public:
  TableStyle1Colored(std::string body, const std::string& caption_text,
                     const std::string& color_name);
  std::string getCode();
  std::string getContent();
  std::string getRows();

 protected:
  std::string color;
};

/// Style 1 with a rule above the last data row, for a summary row.
class TableStyle2 : public TableStyle1 {
 public:
  TableStyle2(std::string body, const std::string& caption_text);
  std::string getCode();
  std::string getContent();
  std::string getRows();
};

/// Style 2 with the header and the last data row shaded.
class TableStyle2Colored : public TableStyle1Colored {
 public:
  TableStyle2Colored(std::string body, const std::string& caption_text,
                     const std::string& color_name);
  std::string getCode();
  std::string getContent();
  std::string getRows();

 protected:
  std::string color;
};

/// A table that pgfplotstable reads from a CSV file when LaTeX runs; the text
/// is complete once the constructor returns.
class TableCSV {
 public:
  TableCSV(const std::string& file_name, const std::string& caption_text);
  std::string getBegin() const { return begin; }
  std::string getCentering() const { return centering; }
  std::string getCaption() const { return caption; }
  std::string getEnd() const { return end; }
  std::string getCode() const { return code; }
  /// The \pgfplotstabletypeset command.
  std::string getContent() const;

 protected:
  void setBegin();
  void setCentering();
  void setCaption(const std::string& caption_text);
  void setEnd();
  /// The float around a \pgfplotstabletypeset command.
  std::string wrap(const std::string& content) const;

  std::string begin;
  std::string centering;
  std::string caption;
  std::string end;
  std::string code;
  std::string path;
};

class TableCSVStyle1 : public TableCSV {
 public:
  TableCSVStyle1(const std::string& file_name, const std::string& caption_text);
  std::string getCode() const { return code; }
  std::string getContent() const;

 protected:
  std::string code;
};

class TableCSVStyle1Colored : public TableCSVStyle1 {
 public:
  TableCSVStyle1Colored(const std::string& file_name, const std::string& caption_text,
                        const std::string& color_name);
  std::string getCode() const { return code; }
  std::string getContent() const;

 protected:
  std::string color;
  std::string code;
};

class TableCSVStyle2 : public TableCSVStyle1 {
 public:
  TableCSVStyle2(const std::string& file_name, const std::string& caption_text);
  std::string getCode() const { return code; }
  std::string getContent() const;

 protected:
  std::string code;
};

class TableCSVStyle2Colored : public TableCSVStyle1Colored {
 public:
  TableCSVStyle2Colored(const std::string& file_name, const std::string& caption_text,
                        const std::string& color_name);
  std::string getCode() const { return code; }
  std::string getContent() const;

 protected:
  std::string color;
  std::string code;
};
