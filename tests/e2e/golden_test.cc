// Golden end-to-end cases: each folder under cases/ holds a Protol/ input, an
// optional setup.sh run in the working directory first, an optional
// `programs` file naming the programs to run (without it, every program of
// the table of languages runs), and per program the expected console
// (console.txt), standard error (stderr.txt; without it, nothing), exit
// status (status), list of new paths (tree.txt) and the content of every new
// file (files/).
//
// PROTOGEN_UPDATE_GOLDEN=1 rewrites the expected files from the programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "run.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// One case folder paired with one program, so that each pair is run and reported as a test of its
// own.
struct Case {
  std::string name;
  std::string program;
};

// Found by googletest through the namespace of Case, so it must stay beside it; failures then show
// "folder/program" instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << "/" << c.program; }

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  std::vector<fs::path> dirs;
  for (const auto& e : fs::directory_iterator(E2E_CASES_DIR)) {
    if (e.is_directory()) dirs.push_back(e.path());
  }
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& d : dirs) {
    if (!fs::exists(d / "programs")) {
      for (const Target& t : Targets()) cases.push_back({d.filename().string(), t.program});
      continue;
    }
    std::istringstream programs(ReadFile(d / "programs"));
    std::string p;
    while (programs >> p) cases.push_back({d.filename().string(), p});
  }
  return cases;
}

// Every path under `root`, relative to it; links are listed, never followed.
void CollectPaths(const fs::path& root, const fs::path& rel, std::set<std::string>& paths) {
  for (const std::string& name : ListOrder(root / rel)) {
    fs::path child = rel / name;
    paths.insert(child.string());
    struct stat st;
    if (lstat((root / child).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) CollectPaths(root, child, paths);
  }
}

// The set sorts the paths, so the tree text built from them does not depend on how the file system
// lists a folder.
std::set<std::string> Paths(const fs::path& root) {
  std::set<std::string> paths;
  CollectPaths(root, {}, paths);
  return paths;
}

// One line of tree.txt: a link shows its target, a folder a trailing slash, and anything else its
// permissions. lstat keeps a dangling link from being reported as gone.
std::string Describe(const fs::path& root, const std::string& rel) {
  fs::path p = root / rel;
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return rel + " (gone)";
  if (S_ISLNK(st.st_mode)) return rel + " -> " + fs::read_symlink(p).string();
  if (S_ISDIR(st.st_mode)) return rel + "/";
  char mode[8];
  // The mask drops the file type bits: a regular file's 0100644 becomes "0644".
  snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
  return rel + " (" + mode + ")";
}

// Unset, empty and "0" all mean no.
bool Updating() {
  const char* v = std::getenv("PROTOGEN_UPDATE_GOLDEN");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

class Golden : public testing::TestWithParam<Case> {};

TEST_P(Golden, MatchesExpectedFiles) {
  const Case& c = GetParam();
  const fs::path case_dir = fs::path(E2E_CASES_DIR) / c.name;
  const fs::path expect_dir = case_dir / c.program;
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directory(work);
  if (fs::exists(case_dir / "Protol")) {
    if (!CopySorted(case_dir / "Protol", work / "Protol")) {
      GTEST_SKIP() << "cannot arrange the listing order of Protol/ on this file system";
    }
  }
  if (fs::exists(case_dir / "setup.sh")) {
    std::string cmd = "cd '" + work.string() + "' && sh '" + (case_dir / "setup.sh").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "setup.sh failed";
  }
  const std::set<std::string> before = Paths(work);
  RunResult run = RunIn(work, ProgramNamed(c.program).binary);

  std::string tree;
  std::map<std::string, std::string> files;
  for (const std::string& rel : Paths(work)) {
    if (before.count(rel)) continue;
    tree += Describe(work, rel) + "\n";
    if (fs::is_regular_file(fs::symlink_status(work / rel))) files[rel] = ReadFile(work / rel);
  }
  const std::string status = std::to_string(run.status) + "\n";

  if (Updating()) {
    fs::remove_all(expect_dir);
    WriteFile(expect_dir / "console.txt", run.out);
    if (!run.err.empty()) WriteFile(expect_dir / "stderr.txt", run.err);
    WriteFile(expect_dir / "status", status);
    WriteFile(expect_dir / "tree.txt", tree);
    for (const auto& [rel, content] : files) WriteFile(expect_dir / "files" / rel, content);
  }

  const fs::path expected_err = expect_dir / "stderr.txt";
  EXPECT_EQ(run.err, fs::exists(expected_err) ? ReadFile(expected_err) : "") << "standard error";
  EXPECT_EQ(status, ReadFile(expect_dir / "status")) << "exit status";
  EXPECT_EQ(run.out, ReadFile(expect_dir / "console.txt")) << "console";
  EXPECT_EQ(tree, ReadFile(expect_dir / "tree.txt")) << "new paths in the working directory";
  for (const auto& [rel, content] : files) {
    EXPECT_EQ(content, ReadFile(expect_dir / "files" / rel)) << "content of " << rel;
  }
  // Every expected file must have been written.
  if (fs::exists(expect_dir / "files")) {
    for (const std::string& rel : Paths(expect_dir / "files")) {
      if (fs::is_regular_file(expect_dir / "files" / rel)) {
        EXPECT_TRUE(files.count(rel)) << rel << " was not written";
      }
    }
  }
}

// googletest takes only letters, digits and underscores in these names: folder "two-files" with
// "fenrik" becomes "two_files_fenrik". Names must also be unique, so two folders may not differ in
// punctuation alone.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name + "_" + info.param.program;
  for (char& ch : n) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

// The cases are read from disk, so a new folder under E2E_CASES_DIR becomes a test without a
// change here.
INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace e2e
