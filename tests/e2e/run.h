// Running the built programs in a scratch working directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Program {
  std::string name;  // tarnel, fenrik, quorvi
  std::string binary;
};
const std::vector<Program>& Programs();
const Program& ProgramNamed(const std::string& name);

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
};

// Runs `binary` with `cwd` as working directory and umask 022.
RunResult RunIn(const std::filesystem::path& cwd, const std::string& binary);

// A fresh scratch directory, removed when the object goes away. It lives on
// tmpfs where there is one, so that the order of a directory listing can be
// arranged (see ArrangeSorted).
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies the entries of `from` into the new directory `to` (symbolic links as
// links) so that listing `to` yields them in sorted name order. Returns false
// when the file system does not allow arranging that.
bool CopySorted(const std::filesystem::path& from, const std::filesystem::path& to);

// The entry names of `dir` in the order the system lists them.
std::vector<std::string> ListOrder(const std::filesystem::path& dir);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& content);

}  // namespace e2e
