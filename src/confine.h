#pragma once
// What a typesetting run may touch: a document can hold any LaTeX, so what
// pdflatex and biber read and write is checked against the project's folders
// and TeX's own trees. pdflatex and biber are started through this program
// (a guard call) so that each pass is checked before the next one runs.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Confine {

/// The folders a run may read (the source's folder, the project folder,
/// TeX's trees) and write (the project folder), as absolute paths without
/// links.
struct Roots {
  std::vector<std::string> read;
  std::vector<std::string> write;
};

/// The absolute path of path, "." and ".." taken away and links resolved as
/// far as the path exists; relative paths are taken from cwd.
std::string resolve(const std::string& path, const std::string& cwd);

/// True when path (absolute, resolved) is one of the roots or lies under one.
bool inside(const std::string& path, const std::vector<std::string>& roots);

/// A file a LaTeX recorder file (.fls) names: read or written, its absolute path.
struct Recorded {
  bool read;
  std::string path;
};

/// Calls each with every INPUT and OUTPUT line of a recorder file, in order.
void forEachRecorded(std::string_view fls, const std::function<void(const Recorded&)>& each);

/// The files a LaTeX recorder file (.fls) names outside the roots: reads
/// outside `read`, writes outside `write`, each once, in order.
std::vector<std::string> outsideFls(std::string_view fls, const Roots& roots);

/// A data source that a biber control file (.bcf) names, as written there.
struct DataSource {
  std::string name;
  bool local;  ///< a plain file name: no URL, no glob
};

/// The data sources of a biber control file, in order.
std::vector<DataSource> bcfSources(std::string_view bcf);

/// The data sources of a biber control file (.bcf) that lie outside the
/// readable roots or are no local file; relative names are taken from cwd.
std::vector<std::string> outsideBcf(std::string_view bcf, const std::string& cwd,
                                    const Roots& roots);

/// The roots as one environment value, and back.
std::string encode(const Roots& roots);
Roots decode(std::string_view value);

/// The environment variable that carries the roots to a guard call.
extern const char kRootsVariable[];
/// The first argument of a guard call of pdflatex and of biber.
extern const char kGuardLatex[];
extern const char kGuardBiber[];

/// Where a guard call notes what it refused, beside the LaTeX log.
std::string refusedFile(const std::string& base);

/// True for a call that the typesetting run made to check pdflatex or biber.
bool isGuardCall(int argc, char** argv);
/// Runs it: the program after its checks; returns the exit status.
int guard(int argc, char** argv);

}  // namespace Confine
