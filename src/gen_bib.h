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
  /// The first key, entry type or field name of a block that BibTeX cannot
  /// read (a blank in a key or name, or one of " # % ' ( ) , = { } ~ \),
  /// as a message, and in at its byte offset in the block; "" when all are sound.
  static std::string nameFault(std::string_view block, size_t& at,
                               std::vector<std::string>* keys = nullptr);
};
