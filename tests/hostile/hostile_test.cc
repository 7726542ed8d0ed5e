// Hostile and broken inputs, run through the built programs: schemas
// that are huge, deeply nested, binary or malformed, entries that cannot be
// read, and output places that cannot be written. In every case the program
// prints the usual line for the failing file, goes on with the next one,
// leaves no temporary or half-written file, exits with the right status and
// never crashes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "../e2e/run.h"
#include "../sanitized.h"

namespace fs = std::filesystem;

namespace hostile {
namespace {

using e2e::ReadFile;
using e2e::ScratchDir;

// Where each program writes, from the table of languages.
struct Target {
  std::string language;
  std::string program;
  std::string binary;
  std::string out;  // output directory as the program names it
  std::string ext;
};

std::vector<Target> Targets() {
  std::vector<Target> targets;
  for (const e2e::Target& t : e2e::Targets()) {
    targets.push_back({t.language, t.program, e2e::ProgramNamed(t.program).binary, "./" + t.out, t.ext});
  }
  return targets;
}

using Outcome = e2e::RunResult;
using e2e::Finish;
using e2e::Start;
using e2e::Started;

Outcome RunMeasured(const fs::path& cwd, const std::string& binary) { return e2e::RunIn(cwd, binary); }

void Write(const fs::path& p, std::string_view content) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(f.good()) << "cannot write " << p;
}

std::string Repeat(std::string_view unit, std::size_t n) {
  std::string s;
  s.reserve(unit.size() * n);
  for (std::size_t i = 0; i < n; ++i) s.append(unit);
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLineStarting(const std::string& console, const std::string& prefix) {
  for (const std::string& line : Lines(console)) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

std::string Fill(std::string text, const Target& t) {
  for (std::size_t at; (at = text.find("{out}")) != std::string::npos;) text.replace(at, 5, t.out);
  for (std::size_t at; (at = text.find("{ext}")) != std::string::npos;) text.replace(at, 5, t.ext);
  return text;
}

// The entry names of a folder; none when it is missing or not a folder.
std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return names;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

// True for a line "where: kind: message" of standard error: `where` a path,
// perhaps with ":line:column", `kind` one of "error", "warning", "note".
bool IsProblemLine(const std::string& line, bool& error) {
  for (const std::string kind : {": error: ", ": warning: ", ": note: "}) {
    const std::size_t at = line.find(kind);
    if (at == std::string::npos || at == 0 || line[0] == ' ' || at + kind.size() == line.size()) continue;
    error = kind == ": error: ";
    return true;
  }
  return false;
}

// True for the count of a run's failed schemas: "<program>: N of M schemas
// failed", N and M from 1.
bool IsCountLine(const std::string& line, const std::string& program) {
  std::istringstream in(line);
  std::string name, of, schemas, failed, rest;
  long n = 0, m = 0;
  in >> name >> n >> of >> m >> schemas >> failed;
  return name == program + ":" && n >= 1 && m >= n && of == "of" && schemas == "schemas" && failed == "failed" &&
         !(in >> rest) && line == name + " " + std::to_string(n) + " of " + std::to_string(m) + " schemas failed";
}

// Standard error after a run: nothing when it passed; otherwise one line per
// problem, each "path[:line:column]: error: message" (a warning or a note
// may stand among them), and last, when schemas were looked at, the count of
// those that failed.
void CheckDiagnostics(const Target& t, const Outcome& run) {
  if (run.status == 0) {
    EXPECT_EQ(run.err.find(": error: "), std::string::npos) << t.program << " passed with errors:\n" << run.err;
    EXPECT_EQ(run.err.find(" schemas failed\n"), std::string::npos) << run.err;
    return;
  }
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_FALSE(lines.empty()) << t.program << " failed and said nothing on standard error";
  EXPECT_EQ(run.err.back(), '\n');
  std::size_t errors = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 == lines.size() && IsCountLine(lines[i], t.program)) continue;
    bool error = false;
    EXPECT_TRUE(IsProblemLine(lines[i], error)) << "not one problem: " << lines[i];
    errors += error ? 1 : 0;
  }
  EXPECT_GT(errors, 0u) << run.err;
}

// Checks that hold after any run: no crash, the problems on standard error
// (CheckDiagnostics), every file the console reports as written is there and
// complete, and nothing else new (a temporary file, whatever its name) is
// left in the output directory. `before` holds the entries the output
// directory had before the run.
void CheckAftermath(const fs::path& work, const Target& t, const Outcome& run,
                    const std::set<std::string>& before = {}) {
  EXPECT_EQ(run.signal, 0) << t.program << " was killed by signal " << run.signal << " (" << strsignal(run.signal)
                           << ")";
  EXPECT_TRUE(run.status == 0 || run.status == 1) << t.program << " exited with " << run.status;
  CheckDiagnostics(t, run);
  const std::string done = Fill("配置文件已生成 {out}/", t);
  std::set<std::string> reported;
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind(done, 0) != 0) continue;
    const std::string name = line.substr(done.size());
    reported.insert(name);
    const fs::path written = work / t.out / name;
    ASSERT_TRUE(fs::is_regular_file(written)) << line;
    const std::string content = ReadFile(written);
    EXPECT_TRUE(!content.empty() && content.back() == '\n') << written << " is empty or cut short";
  }
  for (const std::string& name : Entries(work / t.out)) {
    EXPECT_TRUE(before.count(name) || reported.count(name))
        << t.program << " left " << name << " in " << t.out << ", which it did not report as written";
  }
}

const std::string kGood = "syntax = \"proto3\";\npackage shop;\nmessage Item {\n  int32 id = 1;\n  string name = 2;\n}\n";
const std::string kParseError = "Error parsing .proto file: <input>";
const std::string kWritten = "配置文件已生成 {out}/hostile{ext}";
constexpr std::size_t kDeep = 1000000;

bool IsRoot() { return geteuid() == 0; }

using testing_build::kSanitized;

std::string Generated(const Target& t, const std::string& base) {
  return Fill("配置文件已生成 {out}/", t) + base + t.ext;
}
std::string WriteFailed(const Target& t, const std::string& base) {
  return Fill("失败 配置文件{out}/", t) + base + t.ext + " err=";
}

// Mounts made by a test, undone when it ends (before its scratch folder goes).
class Mounts {
 public:
  ~Mounts() {
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  }
  // A fresh tmpfs of `size` bytes at `at`; false when mounting is not allowed.
  bool Tmpfs(const fs::path& at, std::size_t size) {
    fs::create_directories(at);
    std::string opts = "size=" + std::to_string(size) + ",mode=0755";
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, opts.c_str()) != 0) return false;
    points_.push_back(at);
    return true;
  }
  bool MakeReadOnly(const fs::path& at) {
    return mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::vector<fs::path> points_;
};

// ---------------------------------------------------------------------------
// Hostile schema entries. Each case makes Protol/hostile.proto between two
// good schemas, created before and after it, so that whichever way the
// directory lists, one of them is taken after the hostile entry.

enum class Result {
  Written,  // hostile.proto gives an output file
  Failed,   // its job fails
  Lexical,  // its job fails with lexical error lines, then an empty line
};
constexpr Result kOk = Result::Written;
constexpr Result kFailed = Result::Failed;
constexpr Result kLexical = Result::Lexical;

struct EntryCase {
  std::string name;
  std::function<void(const fs::path& entry)> make;
  std::string line;  // the hostile entry's console line, or its beginning
  Result result;
  // Further checks on an output text, when one is written.
  std::function<void(const Target&, const std::string& text)> check = nullptr;
  bool needs_non_root = false;  // relies on file permissions
};

std::function<void(const fs::path&)> Text(std::function<std::string()> make) {
  return [make](const fs::path& p) { Write(p, make()); };
}
std::function<void(const fs::path&)> Text(std::string text) {
  return [text](const fs::path& p) { Write(p, text); };
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// What a program writes of the blocks, learnt from its output for a schema
// of one message and one enum with a comment, so that the checks below hold
// for each language of the table: the opening line of a class block and of
// an enum block, with the name in place of kName, and whether an enum's
// comment is written.
struct Shapes {
  static constexpr std::string_view kName = "ShapeName";
  std::string class_head;
  std::string enum_head;
  bool enum_comment = false;
};
const Shapes& ShapesOf(const Target& t) {
  static std::map<std::string, Shapes> learnt;
  const auto [at, added] = learnt.try_emplace(t.program);
  if (!added) return at->second;
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work / "Protol");
  Write(work / "Protol/shapes.proto", "// ShapeComment\nenum ShapeEnum { A = 0; }\nmessage ShapeMessage {}\n");
  EXPECT_EQ(e2e::RunIn(work, t.binary).status, 0) << t.program << " failed on the schema its shapes are learnt from";
  const std::string text = ReadFile(work / t.out / ("shapes" + t.ext));
  const auto head = [&](const std::string& name) {
    for (std::string line : Lines(text)) {
      const std::size_t at_name = line.find(name);
      if (at_name != std::string::npos) return line.replace(at_name, name.size(), Shapes::kName) + "\n";
    }
    ADD_FAILURE() << t.program << " wrote no line naming " << name << ":\n" << text;
    return std::string();
  };
  at->second = {head("ShapeMessage"), head("ShapeEnum"), text.find("ShapeComment") != std::string::npos};
  return at->second;
}
std::string Named(std::string head, const std::string& name) {
  const std::size_t at = head.find(Shapes::kName);
  return at == std::string::npos ? head : head.replace(at, Shapes::kName.size(), name);
}
std::string ClassHead(const Target& t, const std::string& name) { return Named(ShapesOf(t).class_head, name); }
std::string EnumHead(const Target& t, const std::string& name) { return Named(ShapesOf(t).enum_head, name); }

std::vector<EntryCase> EntryCases() {
  using namespace std::string_literals;
  return {
      // Nesting far beyond any real schema is refused with a parse error
      // rather than exhausting the stack.
      {"deep_messages", Text([] { return Repeat("message M {\n", kDeep) + Repeat("}\n", kDeep); }), kParseError,
       kFailed},
      {"deep_option_braces",
       Text([] { return "option (o) = {" + Repeat(" a {", kDeep) + Repeat(" }", kDeep) + " };\n"; }), kParseError,
       kFailed},
      {"deep_aggregate_values",
       Text([] { return "option (o) = {" + Repeat(" a: {", kDeep) + Repeat(" }", kDeep) + " };\n"; }),
       kParseError, kFailed},
      {"deep_aggregate_lists",
       Text([] { return "option (o) = {" + Repeat(" a: [{", kDeep) + Repeat(" }]", kDeep) + " };\n"; }),
       kParseError, kFailed},
      {"deep_field_option",
       Text([] { return "message M { int32 f = 1 [(o) = {" + Repeat(" a: {", kDeep) + Repeat("}", kDeep) + "}]; }\n"; }),
       kParseError, kFailed},
      {"deep_enum_value_option",
       Text([] { return "enum E { A = 0 [(o) = {" + Repeat(" a {", kDeep) + Repeat("}", kDeep) + "}]; }\n"; }),
       kParseError, kFailed},
      // Nesting as deep as a generated schema might go still works.
      {"nested_200_messages", Text([] { return Repeat("message M {\n", 200) + Repeat("}\n", 200); }), kWritten, kOk,
       [](const Target& t, const std::string& text) { EXPECT_EQ(Count(text, ClassHead(t, "M")), 200u); }},

      {"binary_noise", Text([] {
         std::mt19937 rng(7);
         std::string s(1 << 20, '\0');
         for (char& c : s) c = static_cast<char>(rng());
         return s;
       }),
       kParseError, kLexical},
      {"nul_byte_between_statements", Text("message A {}\n\0message B {}\n"s), kParseError + ":2:", kLexical},
      {"nul_byte_in_comment", Text("// a\0b\nmessage A {}\n"s), kParseError + ":1:", kLexical},
      {"nul_byte_in_string", Text("option x = \"a\0b\";\n"s), kParseError + ":1:", kLexical},

      {"invalid_utf8_in_string", Text("syntax = \"proto3\";\noption java_package = \"caf\xe9\";\n"), kParseError + ":2:",
       kLexical},
      {"invalid_utf8_in_line_comment", Text("// caf\xe9\nmessage A {}\n"), kParseError + ":1:", kLexical},
      {"invalid_utf8_in_block_comment", Text("message A {}\n/* \xff\xfe */\n"), kParseError + ":2:", kLexical},
      {"invalid_utf8_in_identifier", Text("message Caf\xe9 {}\n"), kParseError + ":1:", kLexical},
      {"overlong_utf8_in_comment", Text("// \xc0\xaf\nmessage A {}\n"), kParseError + ":1:", kLexical},
      {"surrogate_utf8_in_comment", Text("// \xed\xa0\x80\nmessage A {}\n"), kParseError + ":1:", kLexical},
      {"above_u10ffff_in_string", Text("option x = \"\xf4\x90\x80\x80\";\n"), kParseError + ":1:", kLexical},
      {"utf8_cut_at_end_of_file", Text("message A {}\n// caf\xc3"), kParseError + ":2:", kLexical},

      {"unterminated_block_comment", Text("message A {}\n/* never closed\n"), kParseError + ":2:", kLexical},
      {"unterminated_block_comment_star", Text("message A {}\n/*"), kParseError + ":2:", kLexical},
      {"unterminated_string", Text("message A {}\noption x = \"never closed"), kParseError + ":2:", kLexical},
      {"unterminated_string_backslash", Text("option x = \"abc\\"), kParseError + ":1:", kLexical},
      {"lone_slash_at_end", Text("message A {}\n/"), kParseError + ":2:", kFailed},

      // A lone carriage return separates tokens like any white space.
      {"lone_carriage_returns", Text("syntax = \"proto3\";\renum E {\r  A = 0;\r}\rmessage M {\r  int32 a = 1;\r}\r"),
       kWritten, kOk,
       [](const Target& t, const std::string& text) {
         EXPECT_EQ(Count(text, EnumHead(t, "E")), 1u);
         EXPECT_EQ(Count(text, ClassHead(t, "M")), 1u);
       }},
      // A Java line comment would end at a carriage return kept in a comment
      // line, turning the rest of it into code.
      {"carriage_return_in_enum_comment", Text("// one\rtwo\r\nenum E { A = 0; }\n"), kWritten, kOk,
       [](const Target& t, const std::string& text) {
         EXPECT_EQ(Count(text, EnumHead(t, "E")), 1u);
         if (t.language == "java") {
           EXPECT_EQ(text.find('\r'), std::string::npos) << "a carriage return in Java";
         }
       }},

      {"long_line_of_fields", Text([] {
         std::string s = "message M {";
         for (int i = 1; i <= 400000; ++i) s += " int32 f" + std::to_string(i) + " = " + std::to_string(i) + ";";
         return s + " }";
       }),
       kWritten, kOk,
       [](const Target& t, const std::string& text) {
         EXPECT_EQ(Count(text, ClassHead(t, "M")), 1u);
         EXPECT_EQ(Count(text, " f400000"), 1u);
       }},
      {"long_comment_line", Text([] { return "//" + std::string(10000000, 'x') + "\nenum E { A = 0; }\n"; }), kWritten,
       kOk,
       [](const Target& t, const std::string& text) {
         // A language that writes an enum's comment (Java and Go; TypeScript
         // writes none) writes all of it.
         if (ShapesOf(t).enum_comment) {
           EXPECT_GT(text.size(), 10000000u);
         }
       }},
      // The column of an error far along a line is counted in characters.
      {"error_far_along_a_line", Text([] { return "/*" + Repeat("é", 3000000) + "*/ %"; }),
       kParseError + ":1:3000006: found \"%\" but expected [", kFailed},

      {"dangling_symlink", [](const fs::path& p) { fs::create_symlink("missing.proto", p); },
       "Error opening .proto file: open Protol/hostile.proto: No such file or directory", kFailed},
      {"symlink_loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "Error opening .proto file: open Protol/hostile.proto: Too many levels of symbolic links", kFailed},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }, kParseError, kLexical},
      {"no_read_permission",
       [](const fs::path& p) {
         Write(p, kGood);
         fs::permissions(p, fs::perms::none);
       },
       "Error opening .proto file: open Protol/hostile.proto: Permission denied", kFailed, nullptr, true},
      // An input without end is cut off instead of filling the memory.
      {"endless_input", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       kParseError + ": read failed: the input is larger than 1 GiB", kLexical},
      // A FIFO without a writer reads as an empty schema instead of blocking.
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, kWritten, kOk},
  };
}

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class HostileEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(HostileEntry, ReportsAndGoesOn) {
  const EntryCase& c = GetParam();
  if (c.needs_non_root && IsRoot()) GTEST_SKIP() << "runs as root, which reads files whatever their permissions";
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work / "Protol");
  Write(work / "Protol/a_good.proto", kGood);
  c.make(work / "Protol/hostile.proto");
  Write(work / "Protol/z_good.proto", kGood);

  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    Outcome run = RunMeasured(work, t.binary);
    CheckAftermath(work, t, run);
    const bool written = c.result == Result::Written;
    EXPECT_EQ(run.status, written ? 0 : 1);
    EXPECT_TRUE(HasLineStarting(run.out, Fill(c.line, t)))
        << "no line starting with: " << Fill(c.line, t) << "\nconsole begins:\n"
        << run.out.substr(0, 2000);
    EXPECT_TRUE(HasLineStarting(run.out, Generated(t, "a_good")));
    EXPECT_TRUE(HasLineStarting(run.out, Generated(t, "z_good")));
    ASSERT_FALSE(Lines(run.out).empty());
    EXPECT_EQ(Lines(run.out).back().rfind("----------生成所有", 0), 0u) << "no completion line";

    if (c.result == Result::Lexical) {
      // Each lexical problem is a line of its own naming its position; the
      // text ends with a line feed, so an empty line follows.
      const std::vector<std::string> lines = Lines(run.out);
      std::size_t i = 0;
      while (i < lines.size() && lines[i].rfind(kParseError, 0) != 0) ++i;
      ASSERT_LT(i, lines.size());
      ++i;
      while (i < lines.size() && lines[i].rfind("<input>", 0) == 0) ++i;
      ASSERT_LT(i, lines.size());
      EXPECT_EQ(lines[i], "") << "no empty line after the lexical error lines";
    }
    const fs::path output = work / t.out / ("hostile" + t.ext);
    EXPECT_EQ(fs::exists(output), written);
    if (written && c.check) c.check(t, ReadFile(output));
  }
}

std::string EntryName(const testing::TestParamInfo<EntryCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Entries, HostileEntry, testing::ValuesIn(EntryCases()), EntryName);

// ---------------------------------------------------------------------------
// Input and output places that are not what they should be. Protol holds
// a_good.proto and z_good.proto (and big.proto where a case asks for it).

struct PlaceCase {
  std::string name;
  // Prepares the working folder for one program; sets `skip` when the case
  // cannot be arranged here.
  std::function<void(const fs::path& work, const Target&, Mounts&, std::string& skip)> setup;
  int status;
  std::vector<std::string> failed;   // base names whose write fails
  std::vector<std::string> written;  // base names written
  std::function<void(const fs::path& work, const Target&, const Outcome&)> check = nullptr;
  bool big = false;                  // adds big.proto, whose output is over 100 KB
};

void WriteBigSchema(const fs::path& p) {
  std::string s = "syntax = \"proto3\";\nmessage Big {\n";
  for (int i = 1; i <= 5000; ++i) s += "  int32 field_" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  Write(p, s + "}\n");
}

std::vector<PlaceCase> PlaceCases() {
  return {
      {"input_is_regular_file",
       [](const fs::path& work, const Target&, Mounts&, std::string&) {
         fs::remove_all(work / "Protol");
         Write(work / "Protol", kGood);
       },
       1, {}, {},
       [](const fs::path& work, const Target& t, const Outcome& run) {
         // One line with the system's error, no banner, nothing written.
         ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
         EXPECT_EQ(run.out.find("added by"), std::string::npos);
         EXPECT_NE(run.out.find("Protol"), std::string::npos) << run.out;
         EXPECT_FALSE(fs::exists(work / t.out));
         EXPECT_EQ(ReadFile(work / "Protol"), kGood);
       }},
      {"output_dir_is_regular_file",
       [](const fs::path& work, const Target& t, Mounts&, std::string&) { Write(work / t.out, "keep\n"); },
       1, {"a_good", "z_good"}, {},
       [](const fs::path& work, const Target& t, const Outcome&) { EXPECT_EQ(ReadFile(work / t.out), "keep\n"); }},
      {"output_file_is_directory",
       [](const fs::path& work, const Target& t, Mounts&, std::string&) {
         fs::create_directories(work / t.out / ("a_good" + t.ext));
         Write(work / t.out / ("a_good" + t.ext) / "inner", "keep\n");
       },
       1, {"a_good"}, {"z_good"},
       [](const fs::path& work, const Target& t, const Outcome&) {
         EXPECT_EQ(ReadFile(work / t.out / ("a_good" + t.ext) / "inner"), "keep\n");
       }},
      {"output_dir_read_only",
       [](const fs::path& work, const Target& t, Mounts& mounts, std::string& skip) {
         const fs::path out = work / t.out;
         if (!IsRoot()) {
           fs::create_directories(out);
           Write(out / ("a_good" + t.ext), "old\n");
           fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
           return;
         }
         // Root writes whatever the permission bits say; a read-only mount
         // stops it.
         if (!mounts.Tmpfs(out, 1 << 20)) {
           skip = "runs as root and cannot mount a read-only tmpfs here";
           return;
         }
         Write(out / ("a_good" + t.ext), "old\n");
         if (!mounts.MakeReadOnly(out)) skip = "cannot remount the tmpfs read-only";
       },
       1, {"a_good", "z_good"}, {},
       [](const fs::path& work, const Target& t, const Outcome&) {
         EXPECT_EQ(ReadFile(work / t.out / ("a_good" + t.ext)), "old\n");
         EXPECT_FALSE(fs::exists(work / t.out / ("z_good" + t.ext)));
       }},
      {"disk_full",
       [](const fs::path& work, const Target& t, Mounts& mounts, std::string& skip) {
         if (!IsRoot()) {
           skip = "needs root to mount a small tmpfs";
           return;
         }
         if (!mounts.Tmpfs(work / t.out, 64 << 10)) {
           skip = "cannot mount a tmpfs here";
           return;
         }
         Write(work / t.out / ("big" + t.ext), "old\n");
       },
       1, {"big"}, {"a_good", "z_good"},
       [](const fs::path& work, const Target& t, const Outcome&) {
         // The earlier output stays as it was.
         EXPECT_EQ(ReadFile(work / t.out / ("big" + t.ext)), "old\n");
       },
       true},
      {"disk_full_new_file",
       [](const fs::path& work, const Target& t, Mounts& mounts, std::string& skip) {
         if (!IsRoot()) {
           skip = "needs root to mount a small tmpfs";
           return;
         }
         if (!mounts.Tmpfs(work / t.out, 64 << 10)) skip = "cannot mount a tmpfs here";
       },
       1, {"big"}, {"a_good", "z_good"},
       [](const fs::path& work, const Target& t, const Outcome&) {
         // The file begun for it is gone again.
         EXPECT_FALSE(fs::exists(work / t.out / ("big" + t.ext)));
       },
       true},
  };
}

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class BrokenPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(BrokenPlace, ReportsAndGoesOn) {
  const PlaceCase& c = GetParam();
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    ScratchDir scratch;
    const fs::path work = scratch.path() / "work";
    fs::create_directories(work / "Protol");
    Write(work / "Protol/a_good.proto", kGood);
    if (c.big) WriteBigSchema(work / "Protol/big.proto");
    Write(work / "Protol/z_good.proto", kGood);
    Mounts mounts;
    std::string skip;
    c.setup(work, t, mounts, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;

    const std::set<std::string> before = Entries(work / t.out);
    Outcome run = RunMeasured(work, t.binary);
    CheckAftermath(work, t, run, before);
    EXPECT_EQ(run.status, c.status);
    for (const std::string& base : c.failed) {
      EXPECT_TRUE(HasLineStarting(run.out, WriteFailed(t, base)))
          << "no line starting with " << WriteFailed(t, base) << " in:\n" << run.out;
    }
    for (const std::string& base : c.written) {
      EXPECT_TRUE(HasLineStarting(run.out, Generated(t, base))) << base << " not written:\n" << run.out;
      EXPECT_TRUE(fs::is_regular_file(work / t.out / (base + t.ext)));
    }
    if (c.check) c.check(work, t, run);
  }
}

std::string PlaceName(const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Places, BrokenPlace, testing::ValuesIn(PlaceCases()), PlaceName);

// ---------------------------------------------------------------------------
// Size.

TEST(Size, TenThousandSchemaFiles) {
  constexpr int kFiles = 10000;
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work / "Protol");
  for (int i = 0; i < kFiles; ++i) {
    Write(work / "Protol" / ("s" + std::to_string(i) + ".proto"),
          "syntax = \"proto3\";\npackage p;\nmessage M" + std::to_string(i) + " { int32 a = 1; }\n");
  }
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    Outcome run = RunMeasured(work, t.binary);
    CheckAftermath(work, t, run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Count(run.out, Fill("配置文件已生成 {out}/s", t)), static_cast<std::size_t>(kFiles));
    std::size_t outputs = 0;
    for (const auto& e : fs::directory_iterator(work / t.out)) outputs += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(outputs, static_cast<std::size_t>(kFiles));
  }
}

// A 100 MB schema of ordinary declarations: written, and the peak memory of
// each program stays a small multiple of the file's size.
TEST(Size, HundredMegabyteSchema) {
  constexpr std::size_t kSize = 100u << 20;
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work / "Protol");
  std::size_t size = 0;
  {
    std::ofstream f(work / "Protol/huge.proto", std::ios::binary);
    f << "syntax = \"proto3\";\npackage big.schema;\n";
    // Written a block at a time, so this process stays small and does not
    // weigh on the programs' measured peak.
    std::string block;
    for (int i = 0; size < kSize; ++i) {
      const std::string n = std::to_string(i);
      block.clear();
      block += "// The state of order " + n + ".\nenum State" + n + " {\n  STATE_" + n + "_UNKNOWN = 0;\n  STATE_" + n +
               "_OPEN = 1;\n  STATE_" + n + "_CLOSED = 2;\n}\n\n";
      block += "message Order" + n + " {\n  int64 id = 1;\n  string customer_name = 2;\n  repeated Line lines = 3;\n" +
               "  map<string, string> labels = 4;\n  .shop.Money total = 5;\n  bool paid = 6; // set on payment\n" +
               "  oneof note { string text = 7; int32 code = 8; }\n  message Line { string sku = 1; int32 count = 2; }\n}\n\n";
      f << block;
      size += block.size();
    }
    ASSERT_TRUE(f.good());
  }
  const double mb = static_cast<double>(size) / (1 << 20);
  // The programs run side by side: each writes its own folder.
  const std::vector<Target> targets = Targets();
  std::vector<Started> started;
  for (const Target& t : targets) started.push_back(Start(work, t.binary, t.program));
  for (std::size_t i = 0; i < started.size(); ++i) {
    const Target& t = targets[i];
    SCOPED_TRACE(t.program);
    Outcome run = Finish(started[i]);
    CheckAftermath(work, t, run);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(HasLineStarting(run.out, Generated(t, "huge"))) << run.out.substr(run.out.size() > 500 ? run.out.size() - 500 : 0);
    const double peak_mb = static_cast<double>(run.peak_kb) / 1024;
    std::printf("%s: %.0f MB schema, peak resident %.0f MB\n", t.program.c_str(), mb, peak_mb);
    // The tree of a schema this dense takes about five times its text and
    // the output text about twice; anything growing faster than the input
    // shows up far beyond this bound. Sanitizers add their own bookkeeping.
    if (!kSanitized) {
      EXPECT_LT(peak_mb, 12 * mb + 64) << "peak memory out of proportion to the schema";
    }
  }
}

}  // namespace
}  // namespace hostile

namespace hostile {
namespace {

// ---------------------------------------------------------------------------
// Surroundings that give out during a run: memory, and the console. Neither
// may end the run: every schema that can be written is written.

// Small schemas that list before and after the others whichever way the
// folder lists, and the checks that each of them was written.
void WriteSmallSchemas(const fs::path& protol, int from, int to) {
  for (int i = from; i < to; ++i) Write(protol / ("small_" + std::to_string(i) + ".proto"), kGood);
}
void ExpectSmallSchemasWritten(const fs::path& work, const Target& t, const Outcome& run, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string base = "small_" + std::to_string(i);
    EXPECT_TRUE(HasLineStarting(run.out, Generated(t, base))) << base << " not reported as written";
    EXPECT_TRUE(fs::is_regular_file(work / t.out / (base + t.ext))) << base << " not written";
  }
}

TEST(Surroundings, MemoryThatRunsOutFailsOneSchemaAndTheRunGoesOn) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
  constexpr rlim_t kLimit = 128u << 20;
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  const fs::path protol = work / "Protol";
  fs::create_directories(protol);
  WriteSmallSchemas(protol, 0, 5);
  {
    // Read whole, but its tree and blocks do not fit beside it.
    std::ofstream f(protol / "big.proto", std::ios::binary);
    f << "syntax = \"proto3\";\npackage big;\n";
    std::string block;
    for (int i = 0; i < 20; ++i) block += "  int32 field_" + std::to_string(i) + " = " + std::to_string(i + 1) + ";\n";
    for (int m = 0; m < 110000; ++m) f << "message M" << m << " {\n" << block << "}\n";
    ASSERT_TRUE(f.good());
  }
  // Larger than the limit: its text alone does not fit (a sparse file).
  Write(protol / "huge.proto", "");
  fs::resize_file(protol / "huge.proto", std::uintmax_t{512} << 20);
  WriteSmallSchemas(protol, 5, 10);

  const std::string kParseFailed = "Error parsing .proto file: <input>: out of memory\n\n";
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    fs::remove_all(work / t.out);
    Outcome run = Finish(Start(work, t.binary, "limited", [] {
      const struct rlimit limit = {kLimit, kLimit};
      setrlimit(RLIMIT_AS, &limit);
    }));
    CheckAftermath(work, t, run);
    EXPECT_EQ(run.status, 1);
    ExpectSmallSchemasWritten(work, t, run, 10);
    // The big one fails at whichever step memory runs out, in that step's
    // form, or is written when it fits after all; the huge one fails to be read.
    const std::string big_failed = Fill("失败 配置文件{out}/big{ext} err=out of memory \n", t);
    const bool big_written = HasLineStarting(run.out, Generated(t, "big"));
    EXPECT_EQ(Count(run.out, kParseFailed) + Count(run.out, big_failed) + (big_written ? 1 : 0), 2u)
        << run.out.substr(0, 2000);
    EXPECT_FALSE(HasLineStarting(run.out, Generated(t, "huge")));
  }
}

// Standard output that stops taking lines: a reader that goes away after the
// first line, a closed descriptor, a full device.
struct ConsoleCase {
  std::string name;
  std::function<void()> in_child;  // puts the console in place
};

int g_pipe_write = -1;  // the write end of the reader's pipe, for the child

std::vector<ConsoleCase> ConsoleCases() {
  return {
      {"reader_went_away", [] { dup2(g_pipe_write, STDOUT_FILENO); }},
      {"closed", [] { close(STDOUT_FILENO); }},
      {"full", [] {
         const int full = open("/dev/full", O_WRONLY);
         if (full >= 0) dup2(full, STDOUT_FILENO);
       }},
  };
}

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class BrokenConsole : public testing::TestWithParam<ConsoleCase> {};

TEST_P(BrokenConsole, EveryFileIsWrittenAndTheRunEndsAsUsual) {
  const ConsoleCase& c = GetParam();
  if (c.name == "full" && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work / "Protol");
  // Each schema prints more trace lines than a pipe holds, so the program is
  // still writing when the reader goes.
  std::string fields;
  for (int i = 1; i <= 3000; ++i) fields += "  int32 field_" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  constexpr int kFiles = 50;
  for (int i = 0; i < kFiles; ++i) {
    Write(work / "Protol" / ("s" + std::to_string(i) + ".proto"), "syntax = \"proto3\";\nmessage M {\n" + fields + "}\n");
  }
  for (const Target& t : Targets()) {
    SCOPED_TRACE(t.program);
    fs::remove_all(work / t.out);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    g_pipe_write = pipe_fds[1];
    Started started = Start(work, t.binary, "console", [&c, &pipe_fds] {
      c.in_child();
      close(pipe_fds[0]);
      close(pipe_fds[1]);
    });
    close(pipe_fds[1]);
    // Reads the first line, then goes away.
    std::string first;
    char ch = 0;
    while (read(pipe_fds[0], &ch, 1) == 1 && ch != '\n') first += ch;
    close(pipe_fds[0]);
    Outcome run = Finish(started);
    EXPECT_EQ(run.signal, 0) << "killed by " << strsignal(run.signal);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::size_t written = 0;
    for (const auto& e : fs::directory_iterator(work / t.out)) {
      const std::string content = ReadFile(e.path());
      written += !content.empty() && content.back() == '\n' ? 1 : 0;
    }
    EXPECT_EQ(written, static_cast<std::size_t>(kFiles));
    if (c.name == "reader_went_away") {
      EXPECT_EQ(first.rfind("added by", 0), 0u) << first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Consoles, BrokenConsole, testing::ValuesIn(ConsoleCases()),
                         [](const testing::TestParamInfo<ConsoleCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace hostile
