#pragma once
// The bibliography block and its BibTeX database file.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

/// The bibliography block and its database. The block is read in one pass
/// and the database is written from views into it; no entry is kept.
class Bibliography {
 public:
  /// Writes the BibTeX database of a block to stream.
  static void writeDatabase(std::string_view block, std::ostream& stream);
  /// Writes it into the file at path atomically, making its folder when
  /// missing; false, and err saying why, when it cannot.
  static bool writeDatabaseFile(std::string_view block, const std::string& path, std::string& err);
  /// A key of the block and the byte offset of its entry.
  struct Key {
    std::string name;
    size_t at;
  };
  /// The first fault of a block, as a message, and in at its byte offset in
  /// the block; "" when it has none. A fault is a line that belongs to no
  /// entry, an entry that never closes or holds a line that is no field, a
  /// BibTeX entry whose braces do not balance or that lacks its key, and a
  /// key, entry type or field name that BibTeX cannot read (a blank in a key
  /// or name, or one of " # % ' ( ) , = { } ~ \). keys gets the keys of the
  /// entries read, numeric_keys whether every key is a number and the
  /// labels biblatex would give differ from them (all but one entry "1").
  static std::string fault(std::string_view block, size_t& at, std::vector<Key>* keys = nullptr,
                           bool* numeric_keys = nullptr);
  /// The keys of the entries of a .bib file, in order (@string, @comment
  /// and @preamble have none).
  static std::vector<std::string> databaseKeys(std::string_view text);
  /// The file names of a "bibliography: a.bib, b.bib" parameter, trimmed,
  /// empty ones left out; a name without an extension is the .bib file of
  /// that name, as BibTeX reads it.
  static std::vector<std::string> databaseNames(std::string_view value);
};
