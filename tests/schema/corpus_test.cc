// Every real-world schema of the corpus folder parses, and the tree agrees
// with a cheap line scan of the same file and with the corpus manifest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "schema/parse.h"
#include "schema/walk.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Declarations that open a line, as a scan without a parser sees them.
struct Counts {
  int messages = 0;
  int enums = 0;
};

Counts Scan(const std::string& text) {
  static const std::regex message(R"(^\s*((export|local)\s+)?message\s+\w+\s*\{)");
  static const std::regex enumeration(R"(^\s*((export|local)\s+)?enum\s+\w+\s*\{)");
  Counts c;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("message") != std::string::npos && std::regex_search(line, message)) {
      ++c.messages;
    }
    if (line.find("enum") != std::string::npos && std::regex_search(line, enumeration)) {
      ++c.enums;
    }
  }
  return c;
}

std::map<std::string, std::string> ReadManifest(const fs::path& dir) {
  std::map<std::string, std::string> syntax;
  std::ifstream in(dir / "MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::size_t a = line.find('\t');
    std::size_t b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    syntax[line.substr(0, a)] = line.substr(a + 1, b - a - 1);
  }
  return syntax;
}

TEST(Corpus, EveryFileParsesToATreeThatMatchesAScan) {
  const fs::path dir = PROTOGEN_CORPUS_DIR;
  if (!fs::is_directory(dir)) {
    GTEST_SKIP() << "corpus folder " << dir << " not found; set PROTOGEN_CORPUS_DIR to use it";
  }
  const std::map<std::string, std::string> manifest = ReadManifest(dir);
  int files = 0, failures = 0, mismatches = 0, messages = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".proto") continue;
    ++files;
    const std::string rel = fs::relative(entry.path(), dir).generic_string();
    const std::string text = ReadFile(entry.path());
    schema::ParseResult r = schema::Parse(text);
    if (!r.ok()) {
      if (++failures <= 20) ADD_FAILURE() << rel << ": " << r.error;
      continue;
    }
    Counts tree;
    std::string syntax = "none";
    const schema::Handler handlers[] = {[&](const schema::Node& n) {
      if (n.kind == schema::Kind::Message) ++tree.messages;
      if (n.kind == schema::Kind::Enum) ++tree.enums;
      if (n.kind == schema::Kind::Syntax) syntax = std::string(n.name);
      if (n.kind == schema::Kind::Edition) syntax = "editions";
    }};
    schema::Walk(*r.file, handlers);
    messages += tree.messages;
    const Counts scan = Scan(text);
    if (scan.messages != tree.messages || scan.enums != tree.enums) {
      if (++mismatches <= 20) {
        ADD_FAILURE() << rel << ": scan finds " << scan.messages << " messages and " << scan.enums
                      << " enums, the tree has " << tree.messages << " and " << tree.enums;
      }
    }
    auto listed = manifest.find(rel);
    if (listed != manifest.end()) {
      EXPECT_EQ(listed->second, syntax) << rel;
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_GE(files, 2000) << "the corpus should hold about 2,320 files";
  EXPECT_GT(messages, files);
  std::cout << files << " files, " << messages << " messages\n";
}

}  // namespace
