// Running the built programs in a scratch working directory.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct Program {
  std::string name;  // as in the table of languages: tarnel, say
  std::string binary;
};
// The programs under test: those of this build, or, when PROTOGEN_PROGRAMS
// names a folder, the ones in it (another build of them, say for arm64),
// each started through the command in PROTOGEN_RUNNER when that is set
// ("qemu-aarch64 -L /usr/aarch64-linux-gnu").
const std::vector<Program>& Programs();

// Each program with the folder it writes and the extension of its files: a
// row of the table of languages (languages.h) each, in its order.
struct Target {
  std::string language;  // java, say
  std::string program, out, ext;
};
const std::vector<Target>& Targets();
// A target in a test's name and messages: its program.
inline void PrintTo(const Target& t, std::ostream* os) { *os << t.program; }
const Program& ProgramNamed(const std::string& name);
// The programs of this build, whatever the environment says.
const Program& BuiltProgram(const std::string& name);
// True when the programs under test are not this build's own.
bool TestingOtherPrograms();
// True when PROTOGEN_OTHER_LISTING_ORDER is set: the programs under test see
// a folder's entries in another order than this system's readdir gives them
// (Wine sorts the names), so that a run over a folder laid out in no
// particular order prints the same lines in another order.
bool OtherListingOrder();

struct RunResult {
  int status = -1;    // exit status, or -1 when the program did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  long peak_kb = 0;   // the program's own peak resident set
  std::string out;    // everything written to standard output
  std::string err;    // everything written to standard error
};

// A program started in `cwd` (umask 022, no standard input) with its output
// going to files beside `cwd`, named after `tag`. `in_child`, when given, runs
// in the new process just before the program starts (to set a limit, or to
// put another standard output in place). `args` go to the program.
struct Started {
  int pid = -1;
  std::filesystem::path out_path, err_path;
};
Started Start(const std::filesystem::path& cwd, const std::string& binary, const std::string& tag = "run",
              const std::function<void()>& in_child = nullptr, const std::vector<std::string>& args = {});

// Waits for a started program and collects what it did.
RunResult Finish(const Started& started);

// Runs `binary` in `cwd` to its end.
RunResult RunIn(const std::filesystem::path& cwd, const std::string& binary);

// A fresh scratch directory, removed when the object goes away. It lives in
// the folder PROTOGEN_SCRATCH names (a mount of another file system, say),
// otherwise on tmpfs where there is one, so that the order of a directory
// listing can be arranged (see CopySorted).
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
// The files of a folder (not below it), by entry name; empty when it is missing.
using Tree = std::map<std::string, std::string>;
Tree ReadTree(const std::filesystem::path& dir);
void WriteFile(const std::filesystem::path& p, const std::string& content);

}  // namespace e2e
