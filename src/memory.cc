#include "memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Memory {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{16} << 20;
// A text this long keeps its own buffer: copying it would hold it twice.
constexpr size_t kTakeWhole = size_t{64} << 10;
}  // namespace

void preferHugePages(void* p, size_t n) {
  if (n < 2 * kHugePage) return;
  const auto begin = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + n) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

TextStore::~TextStore() { clear(); }

void TextStore::clear() {
  for (char* c : chunks_) std::free(c);
  chunks_.clear();
  taken_.clear();
  open_ = next_ = end_ = nullptr;
  chunk_size_ = 0;
}

void TextStore::grow(size_t need) {
  // Chunks double up to a limit, so a short document takes little and a
  // long one few chunks; a text longer than a chunk gets one of its own.
  chunk_size_ = chunk_size_ == 0 ? kFirstChunk : std::min(chunk_size_ * 2, kLargestChunk);
  const size_t size = std::max(chunk_size_, need);
  char* chunk = static_cast<char*>(std::malloc(size));
  if (chunk == nullptr) throw std::bad_alloc();
  preferHugePages(chunk, size);
  chunks_.push_back(chunk);
  next_ = chunk;
  end_ = chunk + size;
}

std::string_view TextStore::keep(std::string& text) {
  if (text.size() < kTakeWhole) return keep(std::string_view(text));
  // A deque does not move its strings, nor does a move of a long string
  // move its bytes.
  taken_.push_back(std::move(text));
  text.clear();
  return taken_.back();
}

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  if (static_cast<size_t>(end_ - next_) < text.size()) grow(text.size());
  char* at = next_;
  std::memcpy(at, text.data(), text.size());
  next_ += text.size();
  return {at, text.size()};
}

void TextStore::append(std::string_view piece) {
  if (static_cast<size_t>(end_ - next_) < piece.size()) {
    // The text so far moves to the new chunk: it must stay in one piece.
    const size_t built = static_cast<size_t>(next_ - open_);
    const char* const from = open_;
    grow(built + piece.size());
    if (built > 0) std::memcpy(next_, from, built);
    open_ = next_;
    next_ += built;
  }
  if (!piece.empty()) std::memcpy(next_, piece.data(), piece.size());
  next_ += piece.size();
}

}  // namespace Memory
