#include "file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Whether two files hold the same bytes; false when either cannot be read.
bool sameContents(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) ||
      sa.st_size != sb.st_size)
    return false;
  const int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  static constexpr size_t kChunk = 1 << 16;
  std::vector<char> ba(kChunk), bb(kChunk);
  while (same) {
    const ssize_t na = read(fa, ba.data(), kChunk);
    if (na <= 0) {
      same = na == 0 && read(fb, bb.data(), 1) == 0;
      break;
    }
    ssize_t nb = 0;
    while (nb < na) {
      const ssize_t r = read(fb, bb.data() + nb, static_cast<size_t>(na - nb));
      if (r <= 0) break;
      nb += r;
    }
    same = nb == na && std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) == 0;
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return same;
}

// latexmk takes a file whose size and time in whole seconds are those it
// recorded as unchanged, without reading it: a new version of the same size
// written within the second of the old one would never be typeset. Such a
// version gets the second before the old one's.
void keepTimeApart(const std::string& fresh, const std::string& old) {
  struct stat sf, so;
  if (stat(fresh.c_str(), &sf) != 0 || stat(old.c_str(), &so) != 0 || sf.st_size != so.st_size ||
      sf.st_mtim.tv_sec != so.st_mtim.tv_sec)
    return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {so.st_mtim.tv_sec - 1, 0}};
  utimensat(AT_FDCWD, fresh.c_str(), times, 0);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write,
                         std::string& err) {
  // One name per process, so that two runs in the same folder do not collide.
  const std::string tmp = path + ".tmp." + std::to_string(getpid());
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  if (!out) {
    err = std::strerror(errno);
    return false;
  }
  write(out);
  out.close();
  if (out.fail()) {
    err = std::strerror(errno);
  } else if (sameContents(tmp, path)) {
    // The same bytes are already there: left as they are, with their time
    // stamp, so nothing that depends on the file runs again.
    std::remove(tmp.c_str());
    return true;
  } else {
    keepTimeApart(tmp, path);
    if (std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    err = std::strerror(errno);
  }
  std::remove(tmp.c_str());
  return false;
}

bool lockBuilds(const std::string& path, const std::function<void()>& waiting, std::string& err) {
  // Not closed on exec: latexmk and pdflatex hold the lock too, so a build
  // whose folio was killed still keeps the next one waiting until it ends.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    err = std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) {
    err = std::strerror(errno);
    close(fd);
    return false;
  }
  waiting();
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    err = std::strerror(errno);
    close(fd);
    return false;
  }
  return true;
}

void removeStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  static const char kTmp[] = ".tmp.";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const size_t at = name.rfind(kTmp);
    if (at == std::string::npos || at == 0) continue;
    const std::string digits = name.substr(at + sizeof kTmp - 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || pid == getpid()) continue;
    // A process of that number that lives (or is another user's) may be writing it.
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
  }
  closedir(dir);
}

bool readWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::string();
}

int runQuietly(const std::vector<std::string>& args, bool search,
               const std::function<bool()>& in_child) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    if (in_child()) search ? execvp(argv[0], argv.data()) : execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}
