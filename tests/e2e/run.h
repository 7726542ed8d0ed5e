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
  int status = -1;    // exit status, or -1 when the program did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  long peak_kb = 0;   // the program's own peak resident set
  std::string out;    // everything written to standard output
  std::string err;    // everything written to standard error
};

// A program started in `cwd` (umask 022, no standard input) with its output
// going to files beside `cwd`, named after `tag`.
struct Started {
  int pid = -1;
  std::filesystem::path out_path, err_path;
};
Started Start(const std::filesystem::path& cwd, const std::string& binary, const std::string& tag = "run");

// Waits for a started program and collects what it did.
RunResult Finish(const Started& started);

// Runs `binary` in `cwd` to its end.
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
