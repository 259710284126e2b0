// The floor for folio's throughput: a program that does almost no work. One
// read of the whole source, its LaTeX specials escaped through a lookup table
// into one buffer, one write into a temporary file renamed over the output.
//   floor SOURCE OUTPUT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Table {
  const char* text[256] = {};
  unsigned char len[256] = {};
  void set(unsigned char c, const char* s) {
    text[c] = s;
    len[c] = static_cast<unsigned char>(std::strlen(s));
  }
  Table() {
    set('#', "\\#");
    set('$', "\\$");
    set('%', "\\%");
    set('&', "\\&");
    set('_', "\\_");
    set('{', "\\{");
    set('}', "\\}");
    set('~', "\\textasciitilde{}");
    set('^', "\\textasciicircum{}");
    set('\\', "\\textbackslash{}");
    set('<', "\\textless{}");
    set('>', "\\textgreater{}");
  }
};

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor SOURCE OUTPUT\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) return 1;
  const size_t size = static_cast<size_t>(st.st_size);
  std::string src(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t r = read(in, src.data() + got, size - got);
    if (r <= 0) return 1;
    got += static_cast<size_t>(r);
  }
  close(in);

  static const Table table;
  std::string out;
  out.resize(size + size / 4 + 64);
  size_t n = 0;
  for (const char ch : src) {
    const auto c = static_cast<unsigned char>(ch);
    const size_t len = table.len[c];
    if (n + 32 > out.size()) out.resize(out.size() * 2);
    if (len == 0) {
      out[n++] = ch;
    } else {
      std::memcpy(out.data() + n, table.text[c], len);
      n += len;
    }
  }

  const std::string tmp = std::string(argv[2]) + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || !writeAll(fd, out.data(), n) || close(fd) != 0) return 1;
  return std::rename(tmp.c_str(), argv[2]) == 0 ? 0 : 1;
}
