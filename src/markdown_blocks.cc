#include "markdown_blocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lexer_markup.h"
#include "xref.h"

namespace Markdown {

namespace {

std::string_view lineAt(const char* p, const char* limit) {
  const void* feed = std::memchr(p, '\n', static_cast<size_t>(limit - p));
  const char* end = feed != nullptr ? static_cast<const char*>(feed) : limit;
  return {p, static_cast<size_t>(end - p)};
}

// The first byte of the line after the one at p, limit when there is none.
const char* nextLine(std::string_view line, const char* limit) {
  const char* end = line.data() + line.size();
  return end < limit ? end + 1 : limit;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return isBlank(c); });
}

// The columns of the line's indentation (a TAB to the next multiple of four);
// at is set to its first byte after it.
int indentOf(std::string_view s, size_t& at) {
  int columns = 0;
  at = 0;
  while (at < s.size() && isBlank(s[at])) {
    columns = s[at] == '\t' ? (columns / 4 + 1) * 4 : columns + 1;
    ++at;
  }
  return columns;
}

std::string_view trimmed(std::string_view s) {
  size_t from = 0, to = s.size();
  while (from < to && isBlank(s[from])) ++from;
  while (to > from && isBlank(s[to - 1])) --to;
  return s.substr(from, to - from);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "***", "* * *", "___": three or more of one of the two and blanks only.
bool isRule(std::string_view s) {
  size_t at = 0;
  if (indentOf(s, at) > 3 || at == s.size() || (s[at] != '*' && s[at] != '_')) return false;
  const char c = s[at];
  int count = 0;
  for (; at < s.size(); ++at) {
    if (s[at] == c)
      ++count;
    else if (!isBlank(s[at]))
      return false;
  }
  return count >= 3;
}

struct Marker {
  enum Type { None, Bullet, Ordered } type = None;
  int indent = 0;
  size_t content = 0;  // where the entry's text starts
  long number = 1;
  char delim = '.';
  int todo = -1;  // -1: no box, 0: open, 1: done
};

// The list marker the line starts with: "- ", "* ", "+ ", "1. ", "1) ", each
// followed by text; "- [ ] " and "- [x] " for to-do entries.
Marker markerOf(std::string_view s) {
  Marker m;
  size_t at = 0;
  const int indent = indentOf(s, at);
  if (at == s.size() || isRule(s)) return m;
  size_t after = 0;
  Marker::Type type = Marker::None;
  if (s[at] == '-' || s[at] == '*' || s[at] == '+') {
    type = Marker::Bullet;
    after = at + 1;
  } else if (s[at] >= '0' && s[at] <= '9') {
    size_t j = at;
    while (j < s.size() && j - at < 9 && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == s.size() || (s[j] != '.' && s[j] != ')')) return m;
    m.number = std::stol(std::string(s.substr(at, j - at)));
    m.delim = s[j];
    type = Marker::Ordered;
    after = j + 1;
  } else {
    return m;
  }
  if (after >= s.size() || !isBlank(s[after])) return m;
  size_t content = after;
  while (content < s.size() && isBlank(s[content])) ++content;
  if (content == s.size()) return m;  // an entry has text
  if (type == Marker::Bullet && s.size() - content >= 3 && s[content] == '[' && s[content + 2] == ']' &&
      (s[content + 1] == ' ' || s[content + 1] == 'x' || s[content + 1] == 'X') &&
      (content + 3 == s.size() || isBlank(s[content + 3]))) {
    m.todo = s[content + 1] == ' ' ? 0 : 1;
    content += 3;
    while (content < s.size() && isBlank(s[content])) ++content;
  }
  m.type = type;
  m.indent = indent;
  m.content = content;
  return m;
}

// A line inside an entry that begins a block of its own: the list ends
// before it, so that the block is read as one.
bool endsEntry(std::string_view text) {
  return startsWith(text, "```") || startsWith(text, "~~~") || startsWith(text, "$$") ||
         startsWith(text, "![");
}

// A line without indentation right after an entry continues it, unless it
// starts another element.
bool continuesLazily(std::string_view text) {
  if (text.empty() || endsEntry(text) || startsWith(text, "---")) return false;
  switch (text[0]) {
    case '#': case '>': case '|': case '!': case '[': case '`': case '~': case '$':
      return false;
    default:
      return true;
  }
}

// The cells of a pipe table's row: one leading and one trailing bar are
// dropped, "\|" is a bar inside a cell.
std::vector<std::string_view> cellsOf(std::string_view row) {
  row = trimmed(row);
  std::vector<std::string_view> cells;
  if (!row.empty() && row[0] == '|') row.remove_prefix(1);
  if (!row.empty() && row.back() == '|' && !(row.size() >= 2 && row[row.size() - 2] == '\\'))
    row.remove_suffix(1);
  size_t start = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\\' && i + 1 < row.size()) {
      ++i;
      continue;
    }
    if (row[i] != '|') continue;
    cells.push_back(trimmed(row.substr(start, i - start)));
    start = i + 1;
  }
  cells.push_back(trimmed(row.substr(start)));
  return cells;
}

bool hasBar(std::string_view row) {
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '\\')
      ++i;
    else if (row[i] == '|')
      return true;
  }
  return false;
}

// "|---|:--:|--:|": cells of dashes, a colon at either end, with a bar.
// Any other byte fails it where it stands: a line of prose is not read to
// its end.
bool isDelimiterRow(std::string_view row) {
  bool bar = false;
  for (const char c : row) {
    if (c == '|')
      bar = true;
    else if (c != '-' && c != ':' && !isBlank(c))
      return false;
  }
  if (!bar) return false;
  for (std::string_view cell : cellsOf(row)) {
    if (!cell.empty() && cell.front() == ':') cell.remove_prefix(1);
    if (!cell.empty() && cell.back() == ':') cell.remove_suffix(1);
    if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos) return false;
  }
  return true;
}

bool isCaption(std::string_view s) {
  size_t at = 0;
  if (indentOf(s, at) > 3) return false;
  const std::string_view text = s.substr(at);
  return startsWith(text, "Table:") || startsWith(text, "table:");
}

// A header row, its delimiter row (as many cells) and the rows with a bar
// after them, from the line at p; the end of the last row's text, or null.
const char* tableFrom(const char* p, const char* limit) {
  const std::string_view header = lineAt(p, limit);
  size_t at = 0;
  if (indentOf(header, at) > 3) return nullptr;
  const char* q = nextLine(header, limit);
  if (q >= limit) return nullptr;
  // The delimiter row first: it fails at a glance on the next line of prose,
  // while the header would be read whole.
  const std::string_view delimiter = lineAt(q, limit);
  if (indentOf(delimiter, at) > 3 || !isDelimiterRow(delimiter) || !hasBar(header) ||
      cellsOf(delimiter).size() != cellsOf(header).size())
    return nullptr;
  const char* end = delimiter.data() + delimiter.size();
  for (q = nextLine(delimiter, limit); q < limit;) {
    const std::string_view row = lineAt(q, limit);
    if (blank(row) || !hasBar(row)) break;
    end = row.data() + row.size();
    q = nextLine(row, limit);
  }
  return end;
}

// The caption line directly after a table's end, or after one blank line.
const char* captionAfter(const char* end, const char* limit) {
  const char* q = end < limit ? end + 1 : limit;
  for (int blanks = 0; q < limit && blanks <= 1; ++blanks) {
    const std::string_view line = lineAt(q, limit);
    if (isCaption(line)) return line.data() + line.size();
    if (!blank(line)) return end;
    q = nextLine(line, limit);
  }
  return end;
}

const char* listFrom(std::string_view first, const char* limit) {
  const char* end = first.data() + first.size();
  for (const char* q = nextLine(first, limit); q < limit;) {
    std::string_view line = lineAt(q, limit);
    if (blank(line)) {
      // Blank lines keep the list when an entry or an indented line follows.
      const char* r = q;
      while (r < limit && blank(line = lineAt(r, limit))) r = nextLine(line, limit);
      if (r >= limit) break;
      size_t at = 0;
      const int indent = indentOf(line, at);
      const bool goes_on = markerOf(line).type != Marker::None ||
                           (indent >= 2 && !endsEntry(line.substr(at)));
      if (!goes_on) break;
      q = r;
      continue;
    }
    size_t at = 0;
    const int indent = indentOf(line, at);
    const std::string_view text = line.substr(at);
    if (isRule(line)) break;
    if (markerOf(line).type == Marker::None) {
      if (endsEntry(text)) break;
      if (indent < 2 && !continuesLazily(text)) break;
    }
    end = line.data() + line.size();
    q = nextLine(line, limit);
  }
  return end;
}

std::string tabs(int n) { return std::string(static_cast<size_t>(n), '\t'); }

// A line of an entry, a quote or a cell, rendered as running text is.
void appendText(std::string& out, std::string_view text, long line, Xref::Registry& registry) {
  Markup::appendLine(registry, text, line, false, true, out);
}

}  // namespace

Block blockAt(const char* line, const char* limit, bool after_text, const char*& end) {
  const std::string_view s = lineAt(line, limit);
  size_t at = 0;
  if (indentOf(s, at) > 3 || at == s.size()) return Block::None;
  if (isRule(s)) {
    end = s.data() + s.size();
    return Block::Rule;
  }
  if (s[at] == '>') {
    end = s.data() + s.size();
    for (const char* q = nextLine(s, limit); q < limit;) {
      const std::string_view next = lineAt(q, limit);
      size_t first = 0;
      if (indentOf(next, first) > 3 || first == next.size() || next[first] != '>') break;
      end = next.data() + next.size();
      q = nextLine(next, limit);
    }
    return Block::Quote;
  }
  const Marker m = markerOf(s);
  if (m.type != Marker::None && !(m.type == Marker::Ordered && after_text && m.number != 1)) {
    end = listFrom(s, limit);
    return Block::List;
  }
  if (isCaption(s)) {
    // The caption line, then the table: directly or after one blank line.
    const char* q = nextLine(s, limit);
    if (q < limit && blank(lineAt(q, limit))) q = nextLine(lineAt(q, limit), limit);
    if (q < limit) {
      if (const char* table_end = tableFrom(q, limit)) {
        end = table_end;
        return Block::PipeTable;
      }
    }
    return Block::None;
  }
  if (const char* table_end = tableFrom(line, limit)) {
    end = captionAfter(table_end, limit);
    return Block::PipeTable;
  }
  return Block::None;
}

bool tableAt(const char* line, const char* limit) {
  const std::string_view s = lineAt(line, limit);
  if (isCaption(s)) {
    const char* ignored = nullptr;
    return blockAt(line, limit, false, ignored) == Block::PipeTable;
  }
  // Only a delimiter row after the line makes it a header row.
  const char* q = nextLine(s, limit);
  if (q >= limit) return false;
  const std::string_view next = lineAt(q, limit);
  size_t at = 0;
  if (indentOf(next, at) > 3 || at == next.size() || (next[at] != '|' && next[at] != ':' && next[at] != '-'))
    return false;
  return tableFrom(line, limit) != nullptr;
}

std::string tableLabel(std::string_view block) {
  for (const char* p = block.data(), *limit = block.data() + block.size(); p < limit;) {
    const std::string_view line = lineAt(p, limit);
    if (isCaption(line)) {
      std::string caption(line);
      return Xref::takeLabel(caption, "tbl");
    }
    p = nextLine(line, limit);
  }
  return std::string();
}

void appendList(std::string& out, std::string_view block, const Source& source,
                Code::ListNeeds& needs) {
  struct Open {
    int indent;
    Marker::Type type;
    char delim;
    int enumerate_depth;  // of this list, if ordered: 1 to 4
  };
  constexpr size_t kDeepest = 4;  // LaTeX nests four lists of one kind
  static const char* const kRoman[] = {"i", "ii", "iii", "iv"};
  std::vector<Open> open;
  const auto enumerates = [&open] {
    return static_cast<int>(std::count_if(open.begin(), open.end(),
                                          [](const Open& o) { return o.type == Marker::Ordered; }));
  };
  const auto close = [&] {
    const Open& o = open.back();
    out += tabs(static_cast<int>(open.size()));
    out += o.type == Marker::Ordered ? "\\end{enumerate}\n" : "\\end{itemize}\n";
    open.pop_back();
  };
  const auto begin = [&](const Marker& m) {
    const int depth = static_cast<int>(open.size()) + 1;
    out += tabs(depth);
    if (m.type == Marker::Ordered) {
      const int n = enumerates() + 1;
      const std::string counter = std::string("enum") + kRoman[std::min(n, 4) - 1];
      out += "\\begin{enumerate}";
      if (m.delim == ')') out += "\\renewcommand{\\label" + counter + "}{\\arabic{" + counter + "})}";
      if (m.number != 1) out += "\\setcounter{" + counter + "}{" + std::to_string(m.number - 1) + "}";
      out += '\n';
      open.push_back({m.indent, m.type, m.delim, n});
    } else {
      out += "\\begin{itemize}\n";
      open.push_back({m.indent, m.type, m.delim, 0});
    }
  };
  long line = source.line;
  bool blank_before = false;
  for (const char* p = block.data(), *limit = block.data() + block.size(); p < limit; ++line) {
    const std::string_view s = lineAt(p, limit);
    p = nextLine(s, limit);
    if (blank(s)) {
      blank_before = true;
      continue;
    }
    const Marker m = markerOf(s);
    if (m.type == Marker::None) {
      // A line of the entry above: after a blank line, a paragraph of it.
      out += '\n';
      if (blank_before) out += '\n';
      out += tabs(static_cast<int>(open.size()) + 1);
      appendText(out, trimmed(s), line, source.registry);
      blank_before = false;
      continue;
    }
    blank_before = false;
    if (!open.empty()) out += '\n';
    if (open.empty() || (m.indent >= open.back().indent + 2 && open.size() < kDeepest)) {
      begin(m);
    } else {
      while (open.size() > 1 && m.indent < open.back().indent) close();
      const Open& here = open.back();
      if (here.type != m.type || (m.type == Marker::Ordered && here.delim != m.delim)) {
        close();
        begin(m);
      }
    }
    out += tabs(static_cast<int>(open.size()) + 1);
    out += "\\item";
    std::string text;
    appendText(text, s.substr(m.content), line, source.registry);
    if (m.todo >= 0) {
      needs.enumitem = needs.amssymb = needs.pifont = true;
      out += m.todo == 1 ? "[\\done] " : "[\\undone] ";
    } else {
      // A bracket right after \item would be read as its label.
      out += text.empty() || text[0] != '[' ? " " : "{}";
    }
    out += text;
  }
  out += '\n';
  while (!open.empty()) close();
}

namespace {

struct QuoteLine {
  std::string_view text;  // one level of ">" taken off
  long line;
};

void appendQuoteLines(std::string& out, const std::vector<QuoteLine>& lines, int depth,
                      Xref::Registry& registry) {
  out += tabs(depth + 1) + "\\begin{quote}\n";
  bool paragraph_written = false, blank_before = false;
  for (size_t i = 0; i < lines.size();) {
    const std::string_view text = lines[i].text;
    size_t at = 0;
    indentOf(text, at);
    if (at < text.size() && text[at] == '>') {
      // ">>": a quote inside this one, as long as its lines go on.
      std::vector<QuoteLine> inner;
      for (; i < lines.size(); ++i) {
        const std::string_view t = lines[i].text;
        size_t first = 0;
        indentOf(t, first);
        if (first == t.size() || t[first] != '>') break;
        std::string_view rest = t.substr(first + 1);
        if (!rest.empty() && isBlank(rest[0])) rest.remove_prefix(1);
        inner.push_back({rest, lines[i].line});
      }
      if (blank_before && paragraph_written) out += '\n';
      appendQuoteLines(out, inner, depth + 1, registry);
      paragraph_written = true;
      blank_before = false;
      continue;
    }
    if (blank(text)) {
      blank_before = true;
      ++i;
      continue;
    }
    if (blank_before && paragraph_written) out += '\n';
    out += tabs(depth + 2);
    appendText(out, trimmed(text), lines[i].line, registry);
    out += '\n';
    paragraph_written = true;
    blank_before = false;
    ++i;
  }
  out += tabs(depth + 1) + "\\end{quote}\n";
}

}  // namespace

void appendQuote(std::string& out, std::string_view block, const Source& source) {
  std::vector<QuoteLine> lines;
  long line = source.line;
  for (const char* p = block.data(), *limit = block.data() + block.size(); p < limit; ++line) {
    const std::string_view s = lineAt(p, limit);
    p = nextLine(s, limit);
    size_t at = 0;
    indentOf(s, at);
    std::string_view rest = s.substr(std::min(at + 1, s.size()));
    if (!rest.empty() && isBlank(rest[0])) rest.remove_prefix(1);
    lines.push_back({rest, line});
  }
  appendQuoteLines(out, lines, 0, source.registry);
}

void appendPipeTable(std::string& out, std::string_view block, const Source& source) {
  struct Row {
    std::vector<std::string_view> cells;
    long line;
  };
  std::string caption;
  long caption_line = source.line;
  std::vector<Row> rows;  // the header, the delimiter row, the data rows
  long line = source.line;
  for (const char* p = block.data(), *limit = block.data() + block.size(); p < limit; ++line) {
    const std::string_view s = lineAt(p, limit);
    p = nextLine(s, limit);
    if (blank(s)) continue;
    // A caption line without a bar right after the delimiter row is the
    // caption of a table without data rows, not a row of it.
    if (isCaption(s) && (rows.empty() || rows.size() > 2 || (rows.size() == 2 && !hasBar(s)))) {
      const std::string_view text = trimmed(s);
      caption = std::string(trimmed(text.substr(text.find(':') + 1)));
      caption_line = line;
      continue;
    }
    rows.push_back({cellsOf(s), line});
  }
  const std::string label = Xref::takeLabel(caption, "tbl");
  size_t columns = 0;
  for (const Row& r : rows) columns = std::max(columns, r.cells.size());
  std::vector<char> kinds(columns, 'l');
  for (size_t c = 0; c < columns; ++c) {
    if (rows.size() > 1 && c < rows[1].cells.size()) {
      const std::string_view d = rows[1].cells[c];
      if (d.size() > 1 && d.front() == ':' && d.back() == ':')
        kinds[c] = 'c';
      else if (!d.empty() && d.back() == ':')
        kinds[c] = 'r';
    }
  }
  // How it fits the page.
  Code::Tables::Fit fit;
  if (source.tables != nullptr) {
    std::vector<Code::Tables::ColumnSize> sizes(columns);
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r == 1) continue;
      for (size_t c = 0; c < rows[r].cells.size(); ++c)
        Code::Tables::measureCell(trimmed(rows[r].cells[c]), r == 0, sizes[c]);
    }
    fit = Code::Tables::fitOf(kinds, sizes, rows.size() > 1 ? rows.size() - 1 : rows.size(),
                              source.tables->area);
  }
  const Code::Tables::FitFrame frame = Code::Tables::fitFrame(fit);
  const bool wraps = !fit.widths.empty();
  const size_t table_at = out.size();
  if (fit.long_table) {
    source.tables->longtable = true;
    source.tables->array = source.tables->array || wraps;
    out += "\n" + frame.open + "\t\\begin{longtable}{" + Code::Tables::fitColumns(kinds, fit, true);
  } else {
    if (wraps) source.tables->array = true;
    if (fit.wide && !wraps) source.tables->adjustbox = true;
    out += "\n\t\\begin{table}[h!]\n\t\t\\centering\n" + frame.open + "\t\t\\begin{tabular}{";
    out += fit.wide ? Code::Tables::fitColumns(kinds, fit, true) : "|";
    if (!fit.wide)
      for (char k : kinds) {
        out += k;
        out += '|';
      }
  }
  const std::string text = trimmed(caption).empty() ? std::string() : std::string(trimmed(caption));
  // A float or a tabular loses a footnote: each cell and the caption keep its
  // mark, and the texts follow the table.
  std::vector<std::string> caption_notes;
  const auto appendCaption = [&] {
    if (!text.empty()) {
      std::string latex;
      appendText(latex, text, caption_line, source.registry);
      caption_notes = Xref::footnoteIds(latex);
      if (caption_notes.empty()) {
        out += "\t\t\\caption{" + latex + "}\n";
      } else {
        // A long caption is set twice: its marks name their numbers instead
        // of stepping the counter, which steps once before it. The list of
        // tables gets the caption without them.
        const size_t k = caption_notes.size();
        const std::string step = "\t\t\\addtocounter{footnote}{" + std::to_string(k) + "}\n";
        // A long table's caption is a row of it: the step goes before the table.
        if (fit.long_table)
          out.insert(table_at, step);
        else
          out += step;
        out += "\t\t\\caption[{" + Xref::withoutFootnotes(latex) + "}]{";
        size_t i = 0;
        for (size_t at = 0; at < latex.size();) {
          const size_t mark = latex.find(Xref::kMark, at);
          const size_t close = mark == std::string::npos ? mark : latex.find(Xref::kMark, mark + 1);
          if (close == std::string::npos || latex[mark + 1] != 'F') {
            const size_t to = close == std::string::npos ? latex.size() : close + 1;
            out.append(latex, at, to - at);
            at = to;
            continue;
          }
          out.append(latex, at, mark - at);
          ++i;
          out += i == k ? "\\footnotemark[\\value{footnote}]"
                        : "\\footnotemark[\\numexpr\\value{footnote}-" + std::to_string(k - i) + "\\relax]";
          at = close + 1;
        }
        out += "}\n";
      }
    }
    if (!label.empty()) out += "\t\t\\label{" + label + "}\n";
  };
  const auto appendFootnoteTexts = [&](bool caption_first) {
    // The caption's marks are written out already: its notes alone still
    // need their texts.
    if (caption_notes.empty() && out.find(Xref::kMark, table_at) == std::string::npos) return;
    std::string table = out.substr(table_at);
    std::vector<std::string> notes = Xref::footnoteIds(table);
    if (notes.empty() && caption_notes.empty()) return;
    Xref::splitFootnotes(table);
    out.resize(table_at);
    out += table;
    notes.insert(caption_first ? notes.begin() : notes.end(), caption_notes.begin(), caption_notes.end());
    out += "\t" + Xref::footnoteTexts(notes) + "\n";
  };
  std::string cell;
  const auto appendRow = [&](size_t r) {
    out += "\t\t\t";
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) out += " & ";
      if (c >= rows[r].cells.size()) continue;
      // "\|" is a bar of the cell's text.
      cell.clear();
      const std::string_view typed = rows[r].cells[c];
      for (size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] == '\\' && i + 1 < typed.size() && typed[i + 1] == '|') continue;
        cell += typed[i];
      }
      if (cell.empty()) continue;
      if (r == 0) out += "\\textbf{";
      appendText(out, cell, rows[r].line, source.registry);
      if (r == 0) out += '}';
    }
    out += " \\\\ \\hline\n";
  };
  if (fit.long_table) {
    // The caption on top, where the table starts; the header again on
    // every page.
    out += "}\n";
    if (!text.empty() || !label.empty()) {
      appendCaption();
      out += "\t\t\\\\ \\hline\n";
    } else {
      out += "\t\t\\hline\n";
    }
    // The header's text once: what it notes (a footnote, a citation) is noted once.
    const size_t header_at = out.size();
    if (!rows.empty()) appendRow(0);
    // The header again on later pages, without footnote marks: its notes
    // are told once.
    const std::string header = Xref::withoutFootnotes(std::string_view(out).substr(header_at));
    out += "\t\t\\endfirsthead\n\t\t\\hline\n";
    out += header;
    out += "\t\t\\endhead\n";
  } else {
    out += "} \\hline\n";
    if (!rows.empty()) appendRow(0);
  }
  for (size_t r = 2; r < rows.size(); ++r) appendRow(r);
  if (fit.long_table) {
    out += "\t\\end{longtable}\n";
    out += frame.close;
    appendFootnoteTexts(true);
    return;
  }
  out += "\t\t\\end{tabular}\n";
  if (fit.wide && !wraps) out += frame.close;
  appendCaption();
  out += "\t\\end{table}\n";
  appendFootnoteTexts(false);
}

void appendRule(std::string& out) { out += "\t\\begin{center}\\rule{0.5\\linewidth}{0.5pt}\\end{center}\n"; }

}  // namespace Markdown
