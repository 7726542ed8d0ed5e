// Every real-world schema of the corpus folder parses, and the tree agrees
// with a cheap line scan of the same file and with the corpus manifest.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "schema/parse.h"
#include "schema/walk.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns, so the parser and the scan see the file's bytes unchanged.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Declarations that open a line ("message Name {", "export enum Name {"), as
// a scan without a parser sees them.
struct Counts {
  int messages = 0;
  int enums = 0;
};

// Takes `word` and the blanks behind it off the front of `line`, but only if a space or tab
// follows, so "messages {" is no match for "message". On failure `line` is left as it was, and the
// caller can try another word.
bool Word(std::string_view& line, std::string_view word) {
  if (line.substr(0, word.size()) != word || line.size() == word.size()) return false;
  if (line[word.size()] != ' ' && line[word.size()] != '\t') return false;
  line.remove_prefix(word.size());
  while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
  return true;
}

// The view is a copy, so the caller's line is not advanced. The brace must be on the same line as
// the name.
bool NameThenBrace(std::string_view line) {
  std::size_t n = 0;
  // std::isalnum is undefined for negative values, which a plain char can give for non-ASCII
  // bytes.
  while (n < line.size() && (std::isalnum(static_cast<unsigned char>(line[n])) || line[n] == '_'))
    ++n;
  if (n == 0) return false;
  line.remove_prefix(n);
  while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
  return !line.empty() && line[0] == '{';
}

Counts Scan(std::string_view text) {
  Counts c;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a newline takes all that is left; npos + 1 would wrap to 0, remove
    // nothing and loop forever.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
    if (!Word(line, "export")) Word(line, "local");
    // A match moves `line` past the keyword, so "message enum {" counts as a message and then
    // leaves only "{" for the enum test.
    if (Word(line, "message") && NameThenBrace(line)) ++c.messages;
    if (Word(line, "enum") && NameThenBrace(line)) ++c.enums;
  }
  return c;
}

// Maps a relative path to the second column. A missing manifest gives an empty map, which turns
// off the syntax comparison only.
std::map<std::string, std::string> ReadManifest(const fs::path& dir) {
  std::map<std::string, std::string> syntax;
  std::ifstream in(dir / "MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::size_t a = line.find('\t');
    std::size_t b = line.find('\t', a + 1);
    // Lines with fewer than two tabs are skipped.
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
    // Forward slashes on every platform, to match the manifest's keys.
    const std::string rel = fs::relative(entry.path(), dir).generic_string();
    const std::string text = ReadFile(entry.path());
    schema::ParseResult r = schema::Parse(text);
    if (!r.ok()) {
      // Only the first 20 are reported in detail, but all are counted for the check at the end.
      if (++failures <= 20) ADD_FAILURE() << rel << ": " << r.error;
      continue;
    }
    Counts tree;
    std::string syntax = "none";
    // The walk has to reach nested declarations, since the scan counts indented ones as well.
    const schema::Handler handlers[] = {[&](const schema::Node& n) {
      if (n.kind() == schema::Kind::Message) ++tree.messages;
      if (n.kind() == schema::Kind::Enum) ++tree.enums;
      if (n.kind() == schema::Kind::Syntax) syntax = std::string(n.name());
      if (n.kind() == schema::Kind::Edition) syntax = "editions";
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
  // Lower bounds, so that a nearly empty folder or trees without messages cannot pass.
  EXPECT_GE(files, 2000) << "the corpus should hold about 2,320 files";
  EXPECT_GT(messages, files);
  std::cout << files << " files, " << messages << " messages\n";
}

}  // namespace
