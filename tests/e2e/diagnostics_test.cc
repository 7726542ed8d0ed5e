// The problems of a run on standard error, as the programs write them: in
// order with the console where both streams meet, apart and buffered where
// they do not, never in the way of the files when standard error is closed,
// full or gone; columns that put an editor's cursor on the token; and the
// answers to --help and --version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <sstream>

#include "../crash/strace.h"
#include "run.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Protol/ in `work` holding `schemas` (name, text), listed in name order.
void MakeSchemas(const fs::path& work, const std::map<std::string, std::string>& schemas) {
  const fs::path from = work.parent_path() / "schemas";
  fs::create_directories(from);
  for (const auto& [name, text] : schemas) WriteFile(from / name, text);
  if (!CopySorted(from, work / "Protol")) GTEST_SKIP() << "cannot arrange the listing order of Protol/ here";
}

// Three failing schemas around a good one: a syntax error, two lexical
// problems, a syntax error.
const std::map<std::string, std::string> kMixed = {
    {"a_bad.proto", "message A {\n  int32 id = 1\n}\n"},
    {"b_ok.proto", "message B {\n  int32 id = 1;\n}\n"},
    {"c_lex.proto", "message C {\n  string s = 1 [default = \"open];\n  string t = 2 [default = \"open];\n}\n"},
    {"d_bad.proto", "message {}\n"},
};
const std::vector<std::string> kFailing = {"Protol/a_bad.proto", "Protol/c_lex.proto", "Protol/d_bad.proto"};

// A run with standard output and error in two files.
RunResult RunApart(const fs::path& work, const std::string& binary) { return RunIn(work, binary); }

class Diagnostics : public testing::TestWithParam<Target> {
 protected:
  const std::string& binary() const { return ProgramNamed(GetParam().program).binary; }
  ScratchDir scratch_;
  fs::path work_ = scratch_.path() / "work";
  void SetUp() override { fs::create_directory(work_); }
};

// With 2>&1, each schema's diagnostics stand right after its console lines
// (a lexical failure's console lines end with an empty line), and the count
// last, after the completion line; the console itself is what it is alone.
TEST_P(Diagnostics, EachComesRightAfterItsSchemasConsoleLines) {
  MakeSchemas(work_, kMixed);
  if (IsSkipped()) return;
  const RunResult apart = RunApart(work_, binary());
  fs::remove_all(work_ / GetParam().out);
  const RunResult together = Finish(Start(work_, binary(), "together", [] { dup2(1, 2); }));
  ASSERT_EQ(apart.status, 1);
  ASSERT_EQ(together.status, 1);
  EXPECT_EQ(together.err, "");

  // The diagnostics of each failing schema, in the order they were written.
  const std::vector<std::string> err = LinesOf(apart.err);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), GetParam().program + ": 3 of 4 schemas failed");
  std::vector<std::vector<std::string>> of(kFailing.size());
  for (std::size_t i = 0; i + 1 < err.size(); ++i) {
    std::size_t k = 0;
    while (k < kFailing.size() && err[i].rfind(kFailing[k] + ":", 0) != 0) ++k;
    ASSERT_LT(k, kFailing.size()) << "a line of no failing schema: " << err[i];
    of[k].push_back(err[i]);
  }
  EXPECT_EQ(of[0].size(), 1u);
  EXPECT_EQ(of[1].size(), 2u);
  EXPECT_EQ(of[2].size(), 1u);

  // The console with each failing job's diagnostics after its lines.
  const std::vector<std::string> out = LinesOf(apart.out);
  std::vector<std::string> expected;
  std::size_t failure = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    expected.push_back(out[i]);
    if (out[i].rfind("Error parsing .proto file: ", 0) != 0) continue;
    if (i + 1 < out.size() && out[i + 1].rfind("<input>", 0) == 0) {
      while (++i < out.size()) {
        expected.push_back(out[i]);
        if (out[i].empty()) break;
      }
    }
    ASSERT_LT(failure, of.size());
    for (const std::string& line : of[failure++]) expected.push_back(line);
  }
  EXPECT_EQ(failure, kFailing.size());
  expected.push_back(err.back());
  EXPECT_EQ(together.out, Joined(expected));
}

// Each stream read from a pipe of its own, both at once: the console and the
// diagnostics are those of a run into files.
TEST_P(Diagnostics, TwoPipesGetWhatTwoFilesGet) {
  MakeSchemas(work_, kMixed);
  if (IsSkipped()) return;
  const RunResult apart = RunApart(work_, binary());
  fs::remove_all(work_ / GetParam().out);
  int out_pipe[2], err_pipe[2];
  ASSERT_EQ(pipe(out_pipe), 0);
  ASSERT_EQ(pipe(err_pipe), 0);
  const Started started = Start(work_, binary(), "pipes", [&] {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
  });
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::string got[2];
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  for (int open = 2; open > 0;) {
    ASSERT_GT(poll(fds, 2, 30000), 0);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        got[i].append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  const RunResult run = Finish(started);
  EXPECT_EQ(run.status, apart.status);
  EXPECT_EQ(got[0], apart.out);
  EXPECT_EQ(got[1], apart.err);
}

// A standard error that takes nothing stops nothing: the same console, the
// same files and the same exit status as a run whose problems are read, and
// no problem's line in any file.
TEST_P(Diagnostics, AStandardErrorClosedFullOrGoneStopsNoFileWork) {
  MakeSchemas(work_, kMixed);
  if (IsSkipped()) return;
  const RunResult read = RunApart(work_, binary());
  const Tree files = ReadTree(work_ / GetParam().out);
  ASSERT_EQ(files.size(), 1u);
  struct Way {
    std::string name;
    std::function<void()> in_child;
    bool console = true;  // the console is read
  };
  static int gone[2];
  ASSERT_EQ(pipe(gone), 0);
  close(gone[0]);  // a pipe whose reader has gone
  const std::vector<Way> ways = {
      {"closed", [] { close(2); }},
      {"full", [] { dup2(open("/dev/full", O_WRONLY), 2); }},
      {"reader gone", [] { dup2(gone[1], 2); }},
      {"closed with the console", [] { close(1), close(2); }, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Wine started without standard output and error gives their numbers
    // to its own files, and the program's console goes there.
    if (!way.console && TestingOtherPrograms()) continue;
    fs::remove_all(work_ / GetParam().out);
    const RunResult run = Finish(Start(work_, binary(), "way", way.in_child));
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, read.status);
    EXPECT_EQ(run.out, way.console ? read.out : "");
    EXPECT_EQ(ReadTree(work_ / GetParam().out), files);
    for (const auto& [name, content] : ReadTree(work_ / GetParam().out)) {
      EXPECT_EQ(content.find("error:"), std::string::npos) << name;
    }
  }
  close(gone[1]);
}

// The column of a syntax error is the token's in characters (code points)
// from 1, whatever stands before it on the line: Chinese text, a tab, a
// character beyond the BMP. The console's "<input>" position and the
// diagnostic's agree.
TEST_P(Diagnostics, AColumnCountsTheCharactersBeforeTheToken) {
  const std::vector<std::string> lines = {
      "message M { int32 a = 1 }",
      "message M { string s = 1 [default = \"道具说明：名字\"] }",
      "message M {\tint32 a = 1\t}",
      "message M { string s = 1 [default = \"\xF0\x9F\x98\x80 é\"] }",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    fs::remove_all(work_ / "Protol");
    fs::create_directories(work_ / "Protol");
    WriteFile(work_ / "Protol/cn.proto", "syntax = \"proto3\";\n" + line + "\n");
    const RunResult run = RunIn(work_, binary());
    // The token the parser stops at is the last "}", which wants a ";"
    // before it.
    const std::size_t at = line.rfind('}');
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
    const std::string position = ":2:" + std::to_string(column) + ": ";
    EXPECT_EQ(run.err, "Protol/cn.proto" + position + "error: found \"}\" but expected [\";\" after the field]\n" +
                           GetParam().program + ": 1 of 1 schemas failed\n");
    EXPECT_NE(run.out.find("Error parsing .proto file: <input>" + position), std::string::npos) << run.out;
  }
}

// A schema's name with a control character or bytes that are not UTF-8 is
// shown escaped, so that its problem stays one line that shows no raw byte;
// UTF-8 names, Chinese ones among them, as they are.
TEST_P(Diagnostics, NamesAreShownEscapedWhereTheyWouldBreakTheLine) {
  struct Name {
    std::string on_disk;
    std::string shown;
  };
  const std::vector<Name> names = {
      {"a\nb.proto", "a\\nb.proto"},
      {"cr\r.proto", "cr\\r.proto"},
      {"\x1b[31mred.proto", "\\x1b[31mred.proto"},
      {"tab\t.proto", "tab\\t.proto"},
      {"\xff\xfe.proto", "\\xff\\xfe.proto"},
      {"\xc2\x85nel.proto", "\\u0085nel.proto"},
      {"\xe9t\xe9.proto", "\\xe9t\\xe9.proto"},
      {"道具.proto", "道具.proto"},
      {"back\\slash.proto", "back\\slash.proto"},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.shown);
    fs::remove_all(work_ / "Protol");
    fs::create_directories(work_ / "Protol");
    WriteFile(work_ / "Protol" / name.on_disk, "message {}\n");
    const RunResult run = RunIn(work_, binary());
    EXPECT_EQ(run.err, "Protol/" + name.shown + ":1:9: error: found \"{\" but expected [message name]\n" +
                           GetParam().program + ": 1 of 1 schemas failed\n");
  }
}

// --help, -h and /? print the usage, --version the version: exit 0, nothing
// on standard error, nothing made or read. Another argument is left alone:
// the run goes on as without it.
TEST_P(Diagnostics, HelpAndVersionAnswerAndTouchNothing) {
  const std::string& program = GetParam().program;
  struct Ask {
    std::string arg;
    std::string first_line;
  };
  const std::vector<Ask> asks = {{"--help", "Usage: " + program},
                                 {"-h", "Usage: " + program},
                                 {"/?", "Usage: " + program},
                                 {"--version", program + " " + PROTOGEN_VERSION}};
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.arg);
    const RunResult run = Finish(Start(work_, binary(), "asked", nullptr, {ask.arg}));
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(LinesOf(run.out).at(0), ask.first_line);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_empty(work_)) << "the program made something";
    if (ask.arg != "--version") {
      EXPECT_NE(run.out.find("./" + GetParam().out + "/<name>" + GetParam().ext), std::string::npos) << run.out;
    }
  }
  const RunResult other = Finish(Start(work_, binary(), "other", nullptr, {"--frobnicate"}));
  EXPECT_EQ(other.status, 0);
  EXPECT_TRUE(fs::is_directory(work_ / "Protol")) << "another argument stopped the run";
}

// Where the two streams go apart, the diagnostics of many failing schemas
// go out in a few writes; where they meet, one write each job, after the
// console's.
TEST_P(Diagnostics, ApartTheyGoOutInFewWrites) {
  if (TestingOtherPrograms()) GTEST_SKIP() << "counts the calls of this build's own programs, not a runner's";
  std::string strace;
  if (const std::string why = FindUsableStrace(strace); !why.empty()) GTEST_SKIP() << why;
  constexpr int kSchemas = 300;
  std::map<std::string, std::string> schemas;
  for (int i = 0; i < kSchemas; ++i) {
    std::string name = std::to_string(1000 + i);  // built in steps: GCC 12 -O2 warns falsely (-Wrestrict) on "s" + text
    name += ".proto";
    schemas[name] = "message {}\n";
  }
  MakeSchemas(work_, schemas);
  if (IsSkipped()) return;
  const auto writes_to_err = [&](const std::string& redirect) {
    const std::string log = (scratch_.path() / "trace").string();
    // LeakSanitizer does not run under strace (a sanitized build).
    const std::string command = "cd '" + work_.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + strace +
                                "' -f -qq -e trace=write,writev -o '" + log + "' '" + binary() + "' " + redirect;
    EXPECT_EQ(std::system(command.c_str()) == 0, false) << "every schema failed: status 1";
    int writes = 0;
    for (const std::string& line : LinesOf(ReadFile(log))) {
      if (line.find("write(2,") != std::string::npos || line.find("writev(2,") != std::string::npos) ++writes;
    }
    return writes;
  };
  const int apart = writes_to_err(">../out.txt 2>../err.txt");
  EXPECT_EQ(LinesOf(ReadFile(scratch_.path() / "err.txt")).size(), static_cast<std::size_t>(kSchemas + 1));
  EXPECT_LE(apart, 2) << "writes to standard error";
  const int together = writes_to_err(">../out.txt 2>&1");
  EXPECT_EQ(together, kSchemas + 1) << "writes to standard error";
}

INSTANTIATE_TEST_SUITE_P(Programs, Diagnostics, testing::ValuesIn(Targets()),
                         [](const testing::TestParamInfo<Target>& p) { return p.param.program; });

}  // namespace
}  // namespace e2e
