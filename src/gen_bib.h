#pragma once
// The bibliography block and its BibTeX database file.

#include <string>
#include <utility>
#include <vector>

/// Set when a database file could not be written; the run then fails at exit.
extern bool bib_write_failed;

namespace Code {
/// Converts a bibliography block and writes its database file.
void bibliography(std::string text);
/// Clears bib_write_failed (tests and fuzzing only).
void resetBibState();
}  // namespace Code

/// A field of an entry: name and value, both trimmed.
using BibField = std::pair<std::string, std::string>;

/// One database entry.
class BibData {
 public:
  BibData(std::string key, std::string type, std::vector<BibField> fields)
      : key(std::move(key)), type(std::move(type)), fields(std::move(fields)) {}
  BibData(const BibData& other) = default;
  BibData(BibData&& other) = default;
  /// The entry in BibTeX form, followed by an empty line.
  std::string getBibCode() const;

  std::string key;
  std::string type;
  std::vector<BibField> fields;
};

/// Converts one bibliography block and writes the database file, all in the
/// constructor.
class Bibliography {
 public:
  explicit Bibliography(std::string block);
  /// The entries of a block, read without writing any file.
  static std::vector<BibData> readEntries(const std::string& block);
  /// The first key, entry type or field name of a block that BibTeX cannot
  /// read (a blank in a key or name, or one of " # % ' ( ) , = { } ~ \),
  /// as a message, and in at its byte offset in the block; "" when all are sound.
  static std::string nameFault(const std::string& block, size_t& at);
  /// Reads the entries of the block text.
  void getBibData();
  /// The non-empty lines of an entry body.
  std::vector<std::string> getBibValues(const std::string& body) const;
  /// The fields of those lines.
  std::vector<BibField> getInfoValues(const std::vector<std::string>& lines) const;
  /// Writes bibliography.bib into the folder; on failure says so on stderr.
  void genBib();
  /// The whole database text.
  std::string getCode() const;
  std::string trim(const std::string& s) const;

 private:
  struct ReadOnly {};
  Bibliography(const std::string& block, ReadOnly) : text(block) { getBibData(); }

  std::string text;
  std::string folder;
  std::vector<BibData> entries;
};
