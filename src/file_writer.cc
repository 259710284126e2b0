#include "file_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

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
  } else if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    err = std::strerror(errno);
  } else {
    return true;
  }
  std::remove(tmp.c_str());
  return false;
}
