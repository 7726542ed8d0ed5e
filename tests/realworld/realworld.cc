/*
 * Turns folders of real schemas into input for the programs, judges from a parsed schema whether
 * its output can pass a language's syntax check, and runs that language's own tool over a folder
 * of outputs. SchemasBelow gathers the schemas under flat names and LayOut places them in one
 * folder. Judge walks a parsed schema and returns a verdict: a reason to leave it out, or the
 * causes for which its output is no valid code. Repair rewrites those same causes in the output
 * text. CheckSyntax runs the tool and groups its syntax errors by file name.
 */
#include "realworld.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include "../e2e/run.h"

namespace realworld {

const std::vector<std::string>& CorpusFolders() {
  static const std::vector<std::string> folders = {"protobuf", "googleapis", "data-plane-api",
                                                   "xds"};
  return folders;
}

// Each path below `dir` is flattened to one entry name, as the schemas are later laid in a single
// folder: with an empty prefix, a/b/c.proto becomes a__b__c.proto. A folder that cannot be opened
// gives an empty list instead of an exception, so callers have to check for that.
std::vector<Schema> SchemasBelow(const fs::path& dir, const std::string& prefix) {
  std::vector<Schema> schemas;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A code of its own, so that a failed look at one entry, such as a dangling link, skips that
    // entry and leaves the walk's `ec` alone.
    std::error_code regular;
    if (it->path().extension() != ".proto" || !fs::is_regular_file(it->path(), regular)) continue;
    std::string rel = fs::relative(it->path(), dir).generic_string();
    std::string entry = prefix;
    for (std::size_t i = 0; i < rel.size(); ++i) {
      // Not reversible: a/b.proto and a__b.proto give the same entry. LayOut refuses such a pair.
      entry += rel[i] == '/' ? std::string("__") : std::string(1, rel[i]);
    }
    schemas.push_back({it->path(), entry});
  }
  // The walk's order is up to the file system; sorting by source path gives the same list on each
  // machine.
  std::sort(schemas.begin(), schemas.end(),
            [](const Schema& a, const Schema& b) { return a.source < b.source; });
  return schemas;
}

// Returns false at the first entry that clashes, with a test failure added; the entries before it
// stay in the folder. File system errors are thrown by the calls used here.
bool LayOut(const std::vector<Schema>& schemas, const fs::path& protol) {
  fs::create_directories(protol);
  // Programs run in a root of their own do not see the corpus where it is.
  const char* setting = std::getenv("PROTOGEN_COPY_SCHEMAS");
  // Unset, empty and "0" all mean links; other values mean copies.
  const bool copy = setting != nullptr && *setting != '\0' && std::string(setting) != "0";
  std::set<std::string> seen;
  for (const Schema& s : schemas) {
    // Two schemas under one entry would become one input file. A stem that still holds ".proto",
    // as from a.proto.proto, is refused as well.
    if (!seen.insert(s.entry).second || s.Stem().find(".proto") != std::string::npos) {
      ADD_FAILURE() << "entry name " << s.entry << " of " << s.source << " is not unique";
      return false;
    }
    if (copy) {
      fs::copy_file(s.source, protol / s.entry);
    } else {
      // A relative link target would be looked up from the link's own folder, not from the current
      // one, so the path is made absolute first.
      fs::create_symlink(fs::absolute(s.source), protol / s.entry);
    }
  }
  return true;
}

// The list is built at the first call and indexed by the enum's value. Each name must therefore
// match exactly one target: one without a match, or with two, would shift the languages after it.
const Language& LanguageOf(Lang lang) {
  // The tools' languages, in the order of Lang, by their names in the table
  // of languages.
  static const std::vector<Language> known = [] {
    const std::pair<Lang, std::string_view> names[] = {{Lang::Java, "java"}, {Lang::Go, "go"}, {Lang::Ts, "ts"}};
    std::vector<Language> each;
    for (const auto& [tool_lang, name] : names) {
      for (const e2e::Target& t : e2e::Targets()) {
        if (t.language == name) each.push_back({tool_lang, t.language, t.program, t.out, t.ext});
      }
    }
    return each;
  }();
  // at() throws for a value past the end of the list instead of reading beyond it.
  return known.at(static_cast<std::size_t>(lang));
}

std::string_view Describe(Exclusion e) {
  switch (e) {
    case Exclusion::None:
      return "qualifies";
    case Exclusion::NoParse:
      return "does not parse";
    case Exclusion::NoPackage:
      return "no package statement";
    case Exclusion::LeadingDotType:
      return "type text with a leading dot";
    case Exclusion::KeywordName:
      return "keyword of the language used as a name";
  }
  // Reached by a value that has no case above, so a new enumerator needs its own text there.
  return "?";
}

std::string_view Describe(Cause c) {
  switch (c) {
    case Cause::DottedPackage:
      return "dotted package name (package a.b is no Go package clause)";
    case Cause::DeepQualifiedType:
      return "type text with two or more dots (*a.b.C is no Go type)";
    case Cause::DottedExtendName:
      return "extend block of a qualified type (its class is named a.b.C)";
    case Cause::DottedEnumValueName:
      return "enum value name with dots";
    case Cause::EnumNumberBeyondInt:
      return "enum number outside Java int (X(4294967295) is too large)";
    case Cause::CommentLineEnd:
      return "carriage return in an enum's comment (it ends a Java line comment)";
  }
  return "?";
}

namespace {

// Reserved words, and the literals that cannot be names either.
const std::set<std::string, std::less<>>& Keywords(Lang lang) {
  // The transparent std::less<> in these sets lets a string_view be looked up without building a
  // string for it.
  static const std::set<std::string, std::less<>> java = {
      "abstract", "assert", "boolean",    "break",     "byte",       "case",      "catch",
      "char",     "class",  "const",      "continue",  "default",    "do",        "double",
      "else",     "enum",   "extends",    "final",     "finally",    "float",     "for",
      "goto",     "if",     "implements", "import",    "instanceof", "int",       "interface",
      "long",     "native", "new",        "package",   "private",    "protected", "public",
      "return",   "short",  "static",     "strictfp",  "super",      "switch",    "synchronized",
      "this",     "throw",  "throws",     "transient", "try",        "void",      "volatile",
      "while",    "_",      "true",       "false",     "null"};
  static const std::set<std::string, std::less<>> go = {
      "break",  "case",        "chan", "const",   "continue", "default", "defer",
      "else",   "fallthrough", "for",  "func",    "go",       "goto",    "if",
      "import", "interface",   "map",  "package", "range",    "return",  "select",
      "struct", "switch",      "type", "var"};
  // Reserved in strict code, which every module is.
  static const std::set<std::string, std::less<>> ts = {
      "break",   "case",      "catch",  "class",  "const",      "continue",   "debugger", "default",
      "delete",  "do",        "else",   "enum",   "export",     "extends",    "false",    "finally",
      "for",     "function",  "if",     "import", "in",         "instanceof", "new",      "null",
      "return",  "super",     "switch", "this",   "throw",      "true",       "try",      "typeof",
      "var",     "void",      "while",  "with",   "implements", "interface",  "let",      "package",
      "private", "protected", "public", "static", "yield",      "await"};
  switch (lang) {
    case Lang::Java:
      return java;
    case Lang::Go:
      return go;
    case Lang::Ts:
      return ts;
  }
  return java;
}

// Java's contextual keywords that may not name a type.
bool RestrictedTypeName(std::string_view name) {
  // These are still legal as names of fields, values and packages, so Name asks here only for the
  // name of a type.
  return name == "var" || name == "yield" || name == "record" || name == "sealed" ||
         name == "permits";
}

// The result has at least one part: "" gives one empty part, and "a..b" gives "a", "" and "b". The
// parts are views into `dotted`, whose text has to outlive them.
std::vector<std::string_view> Parts(std::string_view dotted) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = dotted.find('.', start);
    parts.push_back(
        dotted.substr(start, dot == std::string_view::npos ? dotted.npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Judges one schema for one language in a single recursive walk. Element handles declarations,
// Body handles the fields of a message and hands the rest back to Element, and both report through
// Exclude, Add and TypeName. The findings pile up in the members, so an object serves for one Run;
// Judge makes a new one per call.
class Judging {
 public:
  explicit Judging(Lang lang) : lang_(lang), keywords_(Keywords(lang)) {}

  Verdict Run(const schema::File& file) {
    bool has_package = false;
    for (const schema::Node& n : file.elements()) {
      if (n.kind() == schema::Kind::Package) {
        has_package = true;
        // With several package statements the last one counts.
        package_ = n.name();
      }
    }
    // Comes before the other checks because the first exclusion is the one kept. The walk goes on
    // regardless, so causes are collected for an excluded schema too.
    if (!has_package) Exclude(Exclusion::NoPackage, "");
    for (std::string_view part : Parts(package_)) Name(part, false);
    if (lang_ == Lang::Go && package_.find('.') != std::string_view::npos) {
      Add(Cause::DottedPackage);
    }
    for (const schema::Node& n : file.elements()) Element(n);
    verdict_.causes.erase(std::unique(verdict_.causes.begin(), verdict_.causes.end()),
                          verdict_.causes.end());
    return verdict_;
  }

 private:
  void Exclude(Exclusion e, std::string_view detail) {
    // The first reason wins: a schema without a package that also has a field named "class" is
    // reported as having no package.
    if (verdict_.exclusion != Exclusion::None) return;
    verdict_.exclusion = e;
    verdict_.detail = detail;
  }

  void Add(Cause c) {
    // A cause is listed once, in the order of first finding, however often it occurs.
    if (std::find(verdict_.causes.begin(), verdict_.causes.end(), c) == verdict_.causes.end()) {
      verdict_.causes.push_back(c);
    }
  }

  // A name the output writes; `type_name` when it names a declared type.
  void Name(std::string_view name, bool type_name) {
    if (keywords_.contains(name) ||
        (lang_ == Lang::Java && type_name && RestrictedTypeName(name))) {
      Exclude(Exclusion::KeywordName, name);
    }
  }

  // A type text the output writes: of a field, or the type an extend block extends.
  void TypeText(std::string_view text, bool extend_name) {
    // Has to return before the split, which would give ".a.B" an empty first part and then count
    // three parts, a false deep type.
    if (text.starts_with('.')) {
      Exclude(Exclusion::LeadingDotType, text);
      return;
    }
    // double and float are written as they are, and Java has them too.
    if (lang_ == Lang::Java && (text == "double" || text == "float")) return;
    std::vector<std::string_view> parts = Parts(text);
    // Just the last part names a type: in "record.Item" the part "record" is judged as a plain
    // name and passes for Java, while "a.record" is refused.
    for (std::size_t i = 0; i < parts.size(); ++i) Name(parts[i], i + 1 == parts.size());
    if (extend_name && parts.size() > 1) Add(Cause::DottedExtendName);
    // "b.C" has two parts, which Go reads as package and type. "a.b.C" has three and is counted.
    if (lang_ == Lang::Go && parts.size() > 2) Add(Cause::DeepQualifiedType);
  }

  // Recurses through Body and through groups and oneofs, so a type nested at any depth is judged
  // like one at the top.
  void Element(const schema::Node& n) {
    switch (n.kind()) {
      case schema::Kind::Message:
        Name(n.name(), true);
        TypeName(n.name());
        Body(n);
        break;
      case schema::Kind::Extend:
        // Goes through TypeText and not Name, since the extended type may be qualified: the whole
        // text "a.class" is no keyword, but its last part is.
        TypeText(n.name(), true);
        // An extend block counts as a type of that name, so "extend Foo" beside "message Foo"
        // marks the name as repeated. The text is compared as written: "a.Foo" and "Foo" are
        // different names.
        TypeName(n.name());
        Body(n);
        break;
      case schema::Kind::Enum:
        Name(n.name(), true);
        TypeName(n.name());
        if (lang_ == Lang::Java) Comment(n.comment());
        for (const schema::Node& v : n.children()) {
          if (v.kind() != schema::Kind::EnumValue) continue;
          // Split first, so that a keyword between dots is found: "a.class" is excluded for its
          // second part.
          for (std::string_view part : Parts(v.name())) Name(part, false);
          if (v.name().find('.') != std::string_view::npos) Add(Cause::DottedEnumValueName);
          // 2147483647 still fits; 2147483648 does not.
          if (lang_ == Lang::Java && (v.number() < std::numeric_limits<std::int32_t>::min() ||
                                      v.number() > std::numeric_limits<std::int32_t>::max())) {
            Add(Cause::EnumNumberBeyondInt);
          }
        }
        break;
      case schema::Kind::Group:
      case schema::Kind::Oneof:
        // Their own fields are not written; what they declare is.
        for (const schema::Node& c : n.children()) {
          // The names and types of these fields neither exclude the schema nor add a cause.
          if (c.kind() != schema::Kind::Field) Element(c);
        }
        break;
      default:
        break;
    }
  }

  void TypeName(std::string_view name) {
    // One flat set for the whole file: two messages that each declare a nested "Item" count as a
    // repeat.
    if (!type_names_.insert(name).second) verdict_.repeated_type_name = true;
  }

  // A \u in a comment is written so that Java reads it as written (it must
  // then pass the tools like any other text); a carriage return still counts.
  void Comment(std::span<const std::string_view> lines) {
    for (std::string_view line : lines) {
      if (line.find('\r') != std::string_view::npos) Add(Cause::CommentLineEnd);
    }
  }

  void Body(const schema::Node& message) {
    for (const schema::Node& c : message.children()) {
      if (c.kind() == schema::Kind::Field) {
        Name(c.name(), false);
        TypeText(c.type(), false);
      } else {
        Element(c);
      }
    }
  }

  Lang lang_;
  const std::set<std::string, std::less<>>& keywords_;
  std::string_view package_;
  std::set<std::string_view> type_names_;
  Verdict verdict_;
};

struct Captured {
  // Stays -1 when the pipe or the fork fails or the child is ended by a signal; none of the tools'
  // accepted statuses is negative.
  int status = -1;
  std::string output;
};

// Runs argv[0] (a path) with its standard output and error captured together.
Captured Capture(const std::vector<std::string>& argv) {
  Captured result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    // With an empty standard input the tool cannot sit waiting for the terminal or take the test's
    // own input.
    int in = ::open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    // execv takes non-const pointers but does not write through them. The strings belong to
    // `argv`, which outlives the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached when execv fails, for instance on the empty path of a tool that was not found. _exit
    // skips the exit handlers and stream flushing copied from the parent, which would otherwise
    // run twice. CheckSyntax counts 127 as not run for each language.
    _exit(127);
  }
  // The parent's write end must be closed before reading, or read would wait forever for an end
  // that the parent itself holds off. After a failed fork it also makes the loop end at once.
  close(fds[1]);
  char buf[65536];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    result.output.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int wstatus = 0;
  // Waiting comes after the output is drained: a child that fills the pipe blocks until someone
  // reads, so waiting first could hang both.
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  return result;
}

// Searches as a shell does: the first match in PATH order wins, and an empty entry means the
// current folder. Gives "" when nothing is found.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    // Folders usually carry the execute bit too, so access alone would accept a folder of that
    // name.
    if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate))
      return candidate.string();
  }
  return "";
}

// Skips the digits at `pos`; npos when there are none.
std::size_t Digits(std::string_view s, std::size_t pos) {
  std::size_t end = pos;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  // The position after the last digit: for "12:" from 0 it is 2.
  return end == pos ? std::string_view::npos : end;
}

// The file an error line of the tool names, or empty when the line is no
// syntax error:
//   java: <path>.java:<line>: compiler.err.<code>: ...
//   go:   <path>.go:<line>:<column>: ...
//   ts:   <path>.ts(<line>,<column>): error TS1<nnn>: ...
std::string FileOfError(Lang lang, std::string_view line) {
  const std::string_view ext = lang == Lang::Java ? ".java:" : lang == Lang::Go ? ".go:" : ".ts(";
  // The extension may also occur earlier in the path or later in the message, so each occurrence
  // is tried until one is followed by the full form of an error.
  for (std::size_t at = line.find(ext); at != std::string_view::npos; at = line.find(ext, at + 1)) {
    // `ext` ends with the separator before the line number; one character less keeps it out of the
    // file name. For "/tmp/a.java:12: compiler.err.x: y" the file is /tmp/a.java and the result
    // a.java.
    const std::string_view file = line.substr(0, at + ext.size() - 1);
    std::size_t p = Digits(line, at + ext.size());
    if (p == std::string_view::npos) continue;
    std::string_view rest;
    switch (lang) {
      case Lang::Java:
        rest = line.substr(p);
        if (rest.starts_with(": compiler.err.")) return fs::path(file).filename().string();
        break;
      case Lang::Go:
        if (p < line.size() && line[p] == ':') {
          p = Digits(line, p + 1);
          if (p != std::string_view::npos && line.substr(p).starts_with(": ")) {
            return fs::path(file).filename().string();
          }
        }
        break;
      case Lang::Ts:
        if (p < line.size() && line[p] == ',') {
          p = Digits(line, p + 1);
          if (p == std::string_view::npos) break;
          rest = line.substr(p);
          // The literal is 12 characters long, so digits ending at 15 mean exactly three more
          // after "TS1". TS1005 counts as a syntax error; TS2304 fails on the prefix and TS17004
          // on the length.
          if (rest.starts_with("): error TS1") && Digits(rest, 12) == 15 &&
              rest.substr(15, 1) == ":") {
            return fs::path(file).filename().string();
          }
        }
        break;
    }
  }
  return "";
}

// Groups the syntax errors in the tool's output by file.
void Collect(Lang lang, ToolReport& report) {
  std::istringstream lines(report.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::string file = FileOfError(lang, line); !file.empty()) {
      // Keyed by file name without its folder, with the lines in the tool's order. `report.output`
      // must be filled before the call.
      report.errors[file].push_back(line);
    }
  }
}

// "a.b.C" becomes "a_b_C", or "a_b.C" when the last dot is kept, as in Go's package.Type. A name
// without dots comes back unchanged.
std::string Underscored(std::string_view name, bool keep_last_dot) {
  std::string out(name);
  const std::size_t last = keep_last_dot ? out.rfind('.') : std::string::npos;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '.' && i != last) out[i] = '_';
  }
  return out;
}

// `line` is prefix + middle + suffix, middle holding no space.
bool Split(std::string_view line, std::string_view prefix, std::string_view suffix,
           std::string_view& middle) {
  // The length check keeps prefix and suffix from sharing characters: " class {" starts with "
  // class " and ends with " {", but has 8 characters where the two need 9.
  if (!line.starts_with(prefix) || !line.ends_with(suffix) ||
      line.size() < prefix.size() + suffix.size()) {
    return false;
  }
  middle = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  return !middle.empty() && middle.find(' ') == std::string_view::npos;
}

// Takes one line without its line feed and rewrites it only if it has the exact shape of a line
// that can carry a cause; other lines come back as they are. The shapes follow the layout of the
// output, so a change of spacing there has to be made here too.
std::string RepairLine(Lang lang, std::string_view line, bool first) {
  std::string_view mid;
  switch (lang) {
    case Lang::Java: {
      if (Split(line, " class ", " {", mid)) return " class " + Underscored(mid, false) + " {";
      if (line.starts_with(" //[")) {
        std::string out(line);
        std::erase(out, '\r');
        return out;
      }
      // An enum value: "  a.b(4294967295)," has the middle "a.b(4294967295" and becomes "
      // a_b(0),". Numbers within int are kept as written.
      if (Split(line, "  ", "),", mid)) {
        const std::size_t open = mid.find('(');
        if (open == std::string_view::npos) break;
        std::string number(mid.substr(open + 1));
        const long long n = std::stoll(number);  // the parser keeps it within 64 bits
        if (n < std::numeric_limits<std::int32_t>::min() ||
            n > std::numeric_limits<std::int32_t>::max()) {
          number = "0";
        }
        return "  " + Underscored(mid.substr(0, open), false) + "(" + number + "),";
      }
      break;
    }
    case Lang::Go: {
      // Limited to the first line, where the package clause stands.
      if (first && line.starts_with("package "))
        return "package " + Underscored(line.substr(8), false);
      if (Split(line, " type ", " struct {", mid))
        return " type " + Underscored(mid, false) + " struct {";
      const std::size_t star = line.find("   *");
      if (line.starts_with("  ") && star != std::string_view::npos) {
        // The four characters are three spaces and the star, which stay as they are: "  x
        // *a.b.C" becomes "  x   *a_b.C". The last dot is kept because Go needs it between package
        // and type.
        return std::string(line.substr(0, star + 4)) + Underscored(line.substr(star + 4), true);
      }
      const std::size_t sp = line.find(' ', 2);
      if (line.starts_with("  ") && sp != std::string_view::npos &&
          line.find(" = ") != std::string_view::npos) {
        // The name runs from after the indent to the next space; what follows, the number
        // included, is copied untouched.
        return "  " + Underscored(line.substr(2, sp - 2), false) + std::string(line.substr(sp));
      }
      break;
    }
    case Lang::Ts: {
      if (Split(line, " export class ", "{", mid))
        return " export class " + Underscored(mid, false) + "{";
      const std::size_t eq = line.find(" = ");
      if (line.starts_with("  ") && eq != std::string_view::npos) {
        return "  " + Underscored(line.substr(2, eq - 2), false) + std::string(line.substr(eq));
      }
      break;
    }
  }
  return std::string(line);
}

}  // namespace

// Works line by line and keeps the line ends as they were: a text without a final line feed gets
// none, and an empty text stays empty.
std::string Repair(Lang lang, std::string_view text) {
  std::string out;
  bool first = true;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    out += RepairLine(lang, line, first);
    if (eol == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(eol + 1);
    first = false;
  }
  return out;
}

Verdict Judge(const schema::File& file, Lang lang) { return Judging(lang).Run(file); }

std::string JavaLauncher() {
  // Running a .java source file directly needs the compiler, which a bare runtime lacks, so javac
  // must be there although java is what gets started.
  if (OnPath("javac").empty()) return "";
  return OnPath("java");
}
std::string Gofmt() { return OnPath("gofmt"); }
std::string Node() { return OnPath("node"); }
std::string Tsc() {
  // A script handed to node as an argument, so it has to exist but need not be executable.
  fs::path tsc = fs::path(PROTOGEN_TESTS_DIR) / "node_modules" / "typescript" / "bin" / "tsc";
  return fs::exists(tsc) ? tsc.string() : "";
}

std::string InstallHint(Lang lang) {
  switch (lang) {
    case Lang::Java:
      return "javac not found: apt-get install -y default-jdk-headless";
    case Lang::Go:
      return "gofmt not found: apt-get install -y golang-go";
    case Lang::Ts:
      // Two things can be absent here, and node is asked for first because npm ci depends on it.
      return Node().empty() ? "node not found: apt-get install -y nodejs npm, then npm ci in tests/"
                            : "typescript not installed in tests/node_modules: cd tests && npm ci";
  }
  return "";
}

// `ran` tells whether the tool did its work, and has to be read before `errors`: a tool that
// failed to start also leaves `errors` empty.
ToolReport CheckSyntax(Lang lang, const fs::path& dir) {
  ToolReport report;
  Captured run;
  switch (lang) {
    case Lang::Java: {
      run = Capture({JavaLauncher(), fs::path(REALWORLD_DIR) / "SyntaxCheck.java", dir});
      // Status 0 is not enough; the output must also hold "errors" at the end of a line.
      report.ran = run.status == 0 && run.output.find("errors\n") != std::string::npos;
      report.output = run.output;
      Collect(lang, report);
      break;
    }
    case Lang::Go: {
      // -l keeps the reformatted text off the output: file names only, and the errors.
      run = Capture({Gofmt(), "-e", "-l", dir});
      // gofmt ends with 2 when it has reported syntax errors, which is a completed run here.
      report.ran = run.status == 0 || run.status == 2;
      report.output = run.output;
      Collect(lang, report);
      break;
    }
    case Lang::Ts: {
      // The stream is a temporary, closed at the end of this statement, so the file is complete
      // before the tool reads it. "pretty": false gives the one-line form that FileOfError parses,
      // and noResolve keeps imports from pulling in further files. The settings file stays in
      // `dir`.
      std::ofstream(dir / "tsconfig.json")
          << R"({"compilerOptions": {"noEmit": true, "noResolve": true, "types": [], "lib": ["es2020"],)"
          << R"( "skipLibCheck": true, "pretty": false}, "include": ["**/*.ts"]})"
          << "\n";
      run = Capture({Node(), Tsc(), "-p", dir});
      // 0: no diagnostics; 1 and 2: diagnostics were reported.
      report.ran = run.status >= 0 && run.status <= 2;
      report.output = run.output;
      Collect(lang, report);
      break;
    }
  }
  return report;
}

}  // namespace realworld
