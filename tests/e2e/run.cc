/*
 * Runs programs as child processes for the end-to-end tests and supplies the files and folders
 * those runs need. The language table gives the targets, from which the program paths are built
 * once and then looked up by name. Start forks a child whose output goes to two files beside its
 * working directory; Finish must follow it, since that waits for the child, reads both files and
 * deletes them. Several children can run at once as long as their working directory or tag
 * differs, because the file names come from those two.
 */
#include "run.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "languages.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// The programs of this build, in the folder PROTOGEN_BUILT_PROGRAMS names.
const std::vector<Program>& Built() {
  static const std::vector<Program> programs = [] {
    std::vector<Program> p;
    for (const Target& t : Targets()) {
      p.push_back({t.program, (fs::path(PROTOGEN_BUILT_PROGRAMS) / t.program).string()});
    }
    return p;
  }();
  return programs;
}

// An empty variable counts as unset, so callers need only test for null.
const char* Setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The words of PROTOGEN_RUNNER, split at spaces.
const std::vector<std::string>& Runner() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    std::istringstream in(Setting("PROTOGEN_RUNNER") ? Setting("PROTOGEN_RUNNER") : "");
    // There is no quoting: "qemu-aarch64 -L /usr/aarch64-linux-gnu" gives three words, and a path
    // holding a space would be split.
    for (std::string word; in >> word;) w.push_back(word);
    return w;
  }();
  return words;
}

// The result refers into `programs`, so the vector must outlive it; both callers pass a static
// one.
const Program& Named(const std::vector<Program>& programs, const std::string& name) {
  for (const Program& p : programs) {
    if (p.name == name) return p;
  }
  throw std::runtime_error("unknown program " + name);
}

}  // namespace

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = [] {
    std::vector<Target> t;
    for (const languages::Language& l : languages::kAll) {
      t.push_back({std::string(l.name), std::string(l.program), std::string(l.folder), std::string(l.extension)});
    }
    return t;
  }();
  return targets;
}

bool TestingOtherPrograms() { return Setting("PROTOGEN_PROGRAMS") != nullptr; }
bool OtherListingOrder() { return Setting("PROTOGEN_OTHER_LISTING_ORDER") != nullptr; }

const std::vector<Program>& Programs() {
  // The environment is read on the first call only; setting PROTOGEN_PROGRAMS later does not
  // change these paths.
  static const std::vector<Program> programs = [] {
    std::vector<Program> p = Built();
    if (const char* dir = Setting("PROTOGEN_PROGRAMS")) {
      for (Program& each : p) each.binary = (fs::path(dir) / each.name).string();
    }
    return p;
  }();
  return programs;
}

const Program& ProgramNamed(const std::string& name) { return Named(Programs(), name); }
const Program& BuiltProgram(const std::string& name) { return Named(Built(), name); }

Started Start(const fs::path& cwd, const std::string& binary, const std::string& tag,
              const std::function<void()>& in_child, const std::vector<std::string>& args) {
  // The runner only goes before the programs under test, not before this
  // build's own.
  std::vector<std::string> words;
  bool other = false;
  // Programs are matched by path, so a binary from BuiltProgram runs without the runner even while
  // others are being tested.
  for (const Program& p : Programs()) other |= p.binary == binary && TestingOtherPrograms();
  if (other) words = Runner();
  words.push_back(binary);
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of `words`, which must not change from here on. execvp
  // needs the closing null.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Started s;
  // For cwd /x/work and tag run this is /x/work.run.stdout, outside the folder the program sees.
  s.out_path = cwd.string() + "." + tag + ".stdout";
  s.err_path = cwd.string() + "." + tag + ".stderr";
  s.pid = fork();
  if (s.pid == 0) {
    int out = ::open(s.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(s.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    // A child that cannot start says why on the test's own standard error.
    const auto fail = [](const char* step) {
      // Saved first, since dprintf may change errno.
      const int e = errno;
      dprintf(2, "child could not start: %s: %s\n", step, strerror(e));
      // _exit skips the exit handlers and stdio buffers inherited from the test process, which
      // would otherwise run or be flushed twice.
      _exit(127);
    };
    if (out < 0) fail("open stdout file");
    if (err < 0) fail("open stderr file");
    if (in < 0) fail("open /dev/null");
    // Comes after the opens, so that a relative output path still resolves against the test's own
    // directory, where Finish looks for it.
    if (chdir(cwd.c_str()) != 0) fail("chdir");
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    umask(022);
    // Runs after the redirections, so it can replace descriptor 1, and in the child alone, so a
    // limit set here leaves the test process as it was.
    if (in_child) in_child();
    execvp(argv[0], argv.data());
    fail(argv[0]);  // on the run's own standard error now
  }
  return s;
}

RunResult Finish(const Started& s) {
  RunResult r;
  int wstatus = 0;
  struct rusage usage {};
  // A failed fork leaves pid -1, which wait4 would take as any child; the check keeps status at -1
  // instead. wait4 reports the usage of this one child, so peaks of parallel runs stay apart.
  if (s.pid > 0 && wait4(s.pid, &wstatus, 0, &usage) == s.pid) {
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    r.peak_kb = usage.ru_maxrss;
  }
  r.out = ReadFile(s.out_path);
  r.err = ReadFile(s.err_path);
  fs::remove(s.out_path);
  fs::remove(s.err_path);
  return r;
}

RunResult RunIn(const fs::path& cwd, const std::string& binary) { return Finish(Start(cwd, binary)); }

ScratchDir::ScratchDir() {
  std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  if (const char* chosen = Setting("PROTOGEN_SCRATCH")) base = chosen;
  std::string templ = base + "/protogen-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so `templ` then holds the real name.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Make everything writable again so that a case's read-only folders go too.
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Changing permissions follows links, which could reach a file outside the scratch folder.
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::vector<std::string> ListOrder(const fs::path& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  return names;
}

static void CopyEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& order) {
  fs::create_directory(to);
  for (const std::string& name : order) {
    // Without this branch fs::copy would follow the link and copy its target, and fail on a
    // dangling one.
    if (fs::is_symlink(fs::symlink_status(from / name))) {
      fs::create_symlink(fs::read_symlink(from / name), to / name);
    } else {
      fs::copy(from / name, to / name, fs::copy_options::recursive);
    }
  }
}

bool CopySorted(const fs::path& from, const fs::path& to) {
  std::vector<std::string> sorted = ListOrder(from);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> order = sorted;
  // Some file systems list the newest entry first. There, creating a, b, c lists c, b, a, so the
  // second attempt creates c, b, a and lists a, b, c. After two misses `to` is gone again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    CopyEntries(from, to, order);
    if (ListOrder(to) == sorted) return true;
    fs::remove_all(to);
    std::reverse(order.begin(), order.end());
  }
  return false;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Tree ReadTree(const fs::path& dir) {
  Tree tree;
  if (!fs::is_directory(dir)) return tree;
  for (const auto& e : fs::directory_iterator(dir)) tree[e.path().filename().string()] = ReadFile(e.path());
  return tree;
}

void WriteFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace e2e
