#pragma once
// Large buffers: fewer page faults, and text kept for the life of the run
// without a heap block per piece.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Memory {

/// Asks the kernel to back the 2 MB-aligned middle of [p, p + n) with huge
/// pages: one fault per 2 MB instead of one per 4 KB. For buffers of several
/// megabytes not yet written; smaller ones, and kernels that refuse, are left
/// as they are.
void preferHugePages(void* p, size_t n);

/// Bytes copied into chunks that live until clear(): a view of them stays
/// valid, and a short text costs no allocation of its own.
class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  ~TextStore();

  std::string_view keep(std::string_view text);
  /// The same for a string that may give its buffer: a long one is kept as
  /// it stands, without a copy (text is left empty then).
  std::string_view keep(std::string& text);
  /// A text built in place from pieces, without a copy of the whole at the
  /// end: open(), append() the pieces, close() gives its view. One at a time,
  /// and no keep() while it is open.
  void open() { open_ = next_; }
  void append(std::string_view piece);
  std::string_view close() const { return {open_, static_cast<size_t>(next_ - open_)}; }
  /// Gives every chunk back (the views into them end).
  void clear();

 private:
  void grow(size_t need);

  std::vector<char*> chunks_;
  std::deque<std::string> taken_;  // long texts, kept whole
  char* open_ = nullptr;  // the start of the text being built
  char* next_ = nullptr;
  char* end_ = nullptr;
  size_t chunk_size_ = 0;
};

}  // namespace Memory
