// Real-world schemas: laying them out for the programs, telling which of them
// can give valid code in each target language, and running that language's
// own tools over the generated files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "schema/tree.h"

namespace realworld {

namespace fs = std::filesystem;

// One schema file and the entry name it gets in ./Protol. Entry names are
// unique within a run and hold ".proto" only at their end, so the output file
// is named after the entry name without it.
struct Schema {
  fs::path source;
  std::string entry;
  std::string Stem() const { return entry.substr(0, entry.size() - 6); }
};

// The corpus folders, one run of the programs each.
const std::vector<std::string>& CorpusFolders();

// Every regular *.proto file below `dir`, in path order, each named after its
// path below `dir` with "/" written as "__", behind `prefix`.
std::vector<Schema> SchemasBelow(const fs::path& dir, const std::string& prefix = "");

// Creates `protol` with one symbolic link per schema, or with a copy of each
// when PROTOGEN_COPY_SCHEMAS is set (for programs run in a root of their own,
// which does not hold the schemas where they are). Fails the current test
// (and returns false) when two schemas share an entry name.
bool LayOut(const std::vector<Schema>& schemas, const fs::path& protol);

enum class Lang { Java, Go, Ts };

struct Language {
  Lang lang;
  std::string name;     // java, go, ts
  std::string program;  // the generator writing it
  std::string out_dir;  // where the generator writes, below its working directory
  std::string ext;      // of the output files
};
const Language& LanguageOf(Lang lang);

// Why a schema does not qualify for the check in a language: the tools can
// only judge schemas that have a package and whose names the language takes.
enum class Exclusion {
  None,
  NoParse,         // the parser rejects the file
  NoPackage,       // no package statement: the frame's package line is empty
  LeadingDotType,  // a field type or extended type written with a leading dot
  KeywordName,     // a name the output uses is a keyword of the language
};

// Why the fixed output format cannot give valid code for a qualifying schema.
enum class Cause {
  DottedPackage,        // Go: "package a.b" names no Go package
  DeepQualifiedType,    // Go: a type text with two or more dots, *a.b.C
  DottedExtendName,     // an extend block of a qualified type: class a.b.C
  DottedEnumValueName,  // an enum value name with dots
  EnumNumberBeyondInt,  // Java: an enum number outside int, X(4294967295)
  CommentLineEnd,       // Java: a carriage return in an enum's comment ends the // comment
};
std::string_view Describe(Exclusion e);
std::string_view Describe(Cause c);

struct Verdict {
  Exclusion exclusion = Exclusion::None;
  std::string detail;         // the first offending name or type text
  std::vector<Cause> causes;  // of a qualifying schema; empty when it must give valid code
  // Two blocks of one name (nested declarations, an extend block of a local
  // message): a semantic error in every language, which the syntax check leaves alone.
  bool repeated_type_name = false;
  bool Qualifies() const { return exclusion == Exclusion::None; }
  bool MustBeValid() const { return Qualifies() && causes.empty(); }
};

Verdict Judge(const schema::File& file, Lang lang);

// Errors of one run of a language tool over the files below one folder,
// by file name (the name alone, without folder).
struct ToolReport {
  bool ran = false;    // false: the tool did not run or said nothing it could be read from
  std::string output;  // everything the tool printed
  std::map<std::string, std::vector<std::string>> errors;
};

// Where each tool is looked for; empty when it is missing.
std::string JavaLauncher();  // java of a JDK that has javac
std::string Gofmt();
std::string Tsc();  // tsc of tests/node_modules, run with node
std::string Node();

// What to run when the tool is missing, for the skip message.
std::string InstallHint(Lang lang);

// Syntax errors only: javac's parser, gofmt -e, and tsc's TS1xxx diagnostics.
ToolReport CheckSyntax(Lang lang, const fs::path& dir);

// The generated text with each construct that a Cause names rewritten into
// valid code (dots of a dotted name as underscores, a too large enum number as
// 0, a carriage return of a Java comment dropped), the rest as it
// is, so that the tools can still judge everything else of such a file.
std::string Repair(Lang lang, std::string_view text);

}  // namespace realworld
