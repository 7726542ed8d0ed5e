// The generated declarations are real code: the target language's own tools
// accept them. Checked on the example schemas, the schemas of the golden
// cases and the real-world corpus, each schema that qualifies in the language
// (it parses, has a package, writes no type text with a leading dot and uses
// no keyword of the language as a name).
//
// Some qualifying schemas cannot give valid code because of the output format
// itself (a Go package clause written with the schema's dotted package name,
// a class named after a qualified extended type, ...). Those are counted by
// cause, and the tool must reject each of them: a file it accepts means the
// cause was misjudged. Each is then checked again with just those constructs
// rewritten (the dots of a Go package clause as underscores, and so on), and
// must pass, so that everything else in it is checked too.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>

#include "../e2e/run.h"
#include "realworld.h"
#include "schema/parse.h"

namespace realworld {
namespace {

enum class Source { Examples, Golden, Corpus };

struct Check {
  Lang lang;
  Source source;
};

std::string_view SourceName(Source s) {
  switch (s) {
    case Source::Examples:
      return "examples";
    case Source::Golden:
      return "golden_cases";
    case Source::Corpus:
      return "corpus";
  }
  return "?";
}

std::string CheckName(const testing::TestParamInfo<Check>& info) {
  return LanguageOf(info.param.lang).name + "_" + std::string(SourceName(info.param.source));
}

// The schemas of a source, or a reason to skip.
std::vector<Schema> SchemasOf(Source source, std::string& skip) {
  std::vector<Schema> all;
  auto add = [&all](const fs::path& dir, const std::string& prefix) {
    std::vector<Schema> more = SchemasBelow(dir, prefix);
    all.insert(all.end(), more.begin(), more.end());
  };
  switch (source) {
    case Source::Examples:
      add(fs::path(PROTOGEN_SOURCE_DIR) / "examples" / "Protol", "");
      break;
    case Source::Golden:
      for (const fs::directory_entry& c :
           fs::directory_iterator(fs::path(PROTOGEN_TESTS_DIR) / "e2e" / "cases")) {
        if (fs::is_directory(c.path() / "Protol"))
          add(c.path() / "Protol", c.path().filename().string() + "__");
      }
      break;
    case Source::Corpus:
      if (!fs::is_directory(PROTOGEN_CORPUS_DIR)) {
        skip = std::string("corpus folder ") + PROTOGEN_CORPUS_DIR +
               " not found; set PROTOGEN_CORPUS_DIR to use it";
      }
      for (const std::string& folder : CorpusFolders()) {
        add(fs::path(PROTOGEN_CORPUS_DIR) / folder, folder + "__");
      }
      break;
  }
  return all;
}

std::string MissingTool(Lang lang) {
  switch (lang) {
    case Lang::Java:
      return JavaLauncher().empty() ? InstallHint(lang) : "";
    case Lang::Go:
      return Gofmt().empty() ? InstallHint(lang) : "";
    case Lang::Ts:
      return Node().empty() || Tsc().empty() ? InstallHint(lang) : "";
  }
  return "";
}

struct Judged {
  Schema schema;
  Verdict verdict;
};

void PrintTo(const Check& c, std::ostream* os) {
  *os << LanguageOf(c.lang).name << " on " << SourceName(c.source);
}

class GeneratedCode : public testing::TestWithParam<Check> {};

TEST_P(GeneratedCode, PassesTheLanguageTools) {
  const Language& lang = LanguageOf(GetParam().lang);
  if (std::string missing = MissingTool(lang.lang); !missing.empty()) GTEST_SKIP() << missing;
  std::string skip;
  const std::vector<Schema> schemas = SchemasOf(GetParam().source, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;

  // Which schemas qualify, and which of those the format keeps from being valid.
  std::vector<Judged> qualifying;
  std::map<Exclusion, int> excluded;
  std::map<Exclusion, std::string> excluded_example;
  for (const Schema& s : schemas) {
    schema::ParseResult parsed = schema::Parse(e2e::ReadFile(s.source));
    Verdict v;
    if (parsed.ok()) {
      v = Judge(*parsed.file, lang.lang);
    } else {
      v.exclusion = Exclusion::NoParse;
    }
    if (v.Qualifies()) {
      qualifying.push_back({s, v});
    } else if (++excluded[v.exclusion] == 1) {
      excluded_example[v.exclusion] = s.source.string() + (v.detail.empty() ? "" : ": " + v.detail);
    }
  }
  ASSERT_FALSE(qualifying.empty()) << "no schema qualifies";

  e2e::ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  std::vector<Schema> to_run;
  for (const Judged& j : qualifying) to_run.push_back(j.schema);
  ASSERT_TRUE(LayOut(to_run, work / "Protol"));
  const e2e::RunResult run = e2e::RunIn(work, e2e::ProgramNamed(lang.program).binary);
  ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);

  // Sorted into three folders, one tool run each.
  const fs::path valid = scratch.path() / "must_be_valid";
  const fs::path rewritten = scratch.path() / "rewritten";
  const fs::path excused = scratch.path() / "format_caused";
  for (const fs::path& d : {valid, rewritten, excused}) fs::create_directories(d);
  std::map<std::string, const Judged*> by_file;
  std::map<Cause, int> cause_count;
  int valid_count = 0, excused_count = 0, repeated_names = 0;
  for (const Judged& j : qualifying) {
    if (j.verdict.repeated_type_name) ++repeated_names;
    const std::string name = j.schema.Stem() + lang.ext;
    const fs::path out = work / lang.out_dir / name;
    if (!fs::is_regular_file(out)) {
      ADD_FAILURE() << j.schema.source << " gave no " << out;
      continue;
    }
    by_file[name] = &j;
    const std::vector<Cause>& causes = j.verdict.causes;
    for (Cause c : causes) ++cause_count[c];
    if (causes.empty()) {
      fs::copy_file(out, valid / name);
      ++valid_count;
    } else {
      fs::copy_file(out, excused / name);
      ++excused_count;
      e2e::WriteFile(rewritten / name, Repair(lang.lang, e2e::ReadFile(out)));
    }
  }

  int invalid_count = 0;
  auto report_errors = [&](const ToolReport& r, const std::string& what) {
    ASSERT_TRUE(r.ran) << lang.name << " tool did not run on " << what << ":\n"
                       << r.output.substr(0, 4000);
    invalid_count += static_cast<int>(r.errors.size());
    int shown = 0;
    for (const auto& [file, errors] : r.errors) {
      if (++shown > 30) break;
      const Judged* j = by_file.contains(file) ? by_file[file] : nullptr;
      std::ostringstream lines;
      for (std::size_t i = 0; i < errors.size() && i < 5; ++i) lines << "\n  " << errors[i];
      ADD_FAILURE() << (j != nullptr ? j->schema.source.string() : file) << " (" << what << ")"
                    << lines.str();
    }
    EXPECT_EQ(r.errors.size(), 0u) << "files with syntax errors in " << what;
  };
  if (valid_count > 0) report_errors(CheckSyntax(lang.lang, valid), "output that must be valid");
  if (excused_count > 0) {
    report_errors(CheckSyntax(lang.lang, rewritten),
                  "output with the format's invalid constructs rewritten");
  }
  // The tool must reject what the format makes invalid, and a file that is
  // broken on purpose, so that a tool run whose errors go unread cannot pass.
  const std::string control = std::string("control") + lang.ext;
  e2e::WriteFile(excused / control,
                 lang.lang == Lang::Go ? "package control\ntype {\n" : "class {\n");
  int rejected = 0;
  const ToolReport r = CheckSyntax(lang.lang, excused);
  ASSERT_TRUE(r.ran) << r.output.substr(0, 4000);
  EXPECT_TRUE(r.errors.contains(control)) << lang.name << " accepts a broken file:\n"
                                          << r.output.substr(0, 4000);
  for (const auto& [file, j] : by_file) {
    const std::vector<Cause>& causes = j->verdict.causes;
    if (causes.empty()) continue;
    if (r.errors.contains(file)) {
      ++rejected;
    } else if (causes != std::vector<Cause>{Cause::CommentLineEnd}) {
      // A carriage return kept in a comment is the format's; whether the
      // emitter keeps it is for its golden cases to tell, not for this test.
      ADD_FAILURE() << j->schema.source << " was judged invalid by the format, but " << lang.name
                    << " accepts its output";
    }
  }

  std::ostringstream summary;
  summary << lang.name << " on " << SourceName(GetParam().source) << ": " << schemas.size()
          << " schemas, " << qualifying.size() << " qualify\n";
  for (const auto& [e, n] : excluded) {
    summary << "  not qualifying, " << Describe(e) << ": " << n << " (e.g. " << excluded_example[e]
            << ")\n";
  }
  summary << "  must be valid: " << valid_count << ", and " << excused_count
          << " with the format's invalid constructs rewritten; with syntax errors: "
          << invalid_count << "\n";
  summary << "  of the qualifying, declaring two types of one name (semantic only): "
          << repeated_names << "\n";
  summary << "  invalid by the format: " << excused_count << ", rejected by the tool: " << rejected
          << "\n";
  for (const auto& [c, n] : cause_count) summary << "    " << Describe(c) << ": " << n << "\n";
  std::cout << summary.str();
  RecordProperty("summary", summary.str());
}

std::vector<Check> AllChecks() {
  std::vector<Check> checks;
  for (Lang lang : {Lang::Java, Lang::Go, Lang::Ts}) {
    for (Source s : {Source::Examples, Source::Golden, Source::Corpus}) checks.push_back({lang, s});
  }
  return checks;
}

INSTANTIATE_TEST_SUITE_P(RealTools, GeneratedCode, testing::ValuesIn(AllChecks()), CheckName);

}  // namespace
}  // namespace realworld
