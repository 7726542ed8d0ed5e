#include "fuzz/harness.h"

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "pipeline/console.h"
#include "pipeline/host.h"
#include "pipeline/memory_system.h"
#include "schema/parse.h"
#include "schema/walk.h"
#include "to_cs/cs.h"
#include "to_go/go.h"
#include "to_java/java.h"
#include "to_ts/ts.h"

namespace fuzz {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// Written here rather than borrowed from the tokenizer, so that it can judge it.
bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

// A text of the tree or of the output: readable (a dangling view shows up
// under ASan here), UTF-8, and free of NUL, which the tokenizer refuses.
std::string CheckText(std::string_view what, std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return std::string(what) + " holds a NUL byte";
  if (!ValidUtf8(s)) return std::string(what) + " is not valid UTF-8";
  return {};
}

std::string CheckError(const std::string& error) {
  if (error.empty()) return "a failed parse has no error text";
  if (error.back() == '\n') {
    // Lexical problems: one line each, every one naming the position.
    std::size_t start = 0;
    while (start < error.size()) {
      std::size_t stop = error.find('\n', start);
      if (error.compare(start, 7, "<input>") != 0) return "lexical error line without position: " + error;
      start = stop + 1;
    }
    return {};
  }
  // A syntax error: one line.
  if (error.find('\n') != std::string::npos) return "syntax error text spans lines: " + error;
  if (error.rfind("<input>:", 0) != 0) return "syntax error without position: " + error;
  if (error.find(": found \"") == std::string::npos || error.find(" but expected [") == std::string::npos ||
      error.back() != ']') {
    return "syntax error not in the usual form: " + error;
  }
  return {};
}

// C# output: nothing but a line feed ends a line, so that no comment of it
// ends early (C# ends a line also at CR, NEL, LS and PS).
std::string CheckCsLines(std::string_view text) {
  for (std::string_view end : {"\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    if (text.find(end) != text.npos) return "C# output holds a line end other than LF";
  }
  return {};
}

// The job as the programs run it, reading and writing through a host in
// memory instead of the file system.
template <class Lang>
std::string RunJob(std::string_view data, bool& parsed) {
  pipeline::MemorySystem system;
  system.AddFile("Protol/fuzz.proto", data);
  pipeline::Host host(system);
  pipeline::Console out(-1);
  out.Capture(true);
  pipeline::Item<Lang> item;
  item.host = &host;
  item.console = &out;
  const bool ok = item.OpenProtoFile("fuzz.proto", "Protol/fuzz.proto", Lang::kOutput);
  std::string console(out.Captured());
  if (std::string bad = CheckText("console", console); !bad.empty()) return bad;
  parsed = ok;
  if (!ok) {
    // The one failure a job in memory can have: the schema does not parse.
    constexpr std::string_view kParsing = "Error parsing .proto file: ";
    if (!console.starts_with(kParsing) || console.back() != '\n') return "failed job without its error line";
    console.pop_back();
    return CheckError(console.substr(kParsing.size()));
  }
  const std::map<std::string, std::string> written = system.Files(Lang::kOutput);
  if (written.size() != 1) return "a job wrote " + std::to_string(written.size()) + " files";
  const std::string& text = written.begin()->second;
  if (text.empty()) return "empty output text";
  if (text.back() != '\n') return "output text does not end with a line feed";
  if constexpr (std::is_same_v<Lang, to_cs::Cs>) {
    if (std::string bad = CheckCsLines(text); !bad.empty()) return bad;
  }
  return CheckText("output text", text);
}

}  // namespace

std::string CheckParse(std::string_view data) {
  schema::ParseResult parsed = schema::Parse(data);
  if (!parsed.ok()) return CheckError(parsed.error);

  std::string problem;
  std::uint32_t last_line = 0;
  const schema::Handler handlers[] = {[&](const schema::Node& n) {
    if (!problem.empty()) return;
    // Visit order is source order: an element never starts above the one
    // visited before it.
    if (n.line() == 0 || n.line() < last_line) {
      problem = "element at line " + std::to_string(n.line()) + " visited after line " + std::to_string(last_line);
      return;
    }
    last_line = n.line();
    if (n.kind() == schema::Kind::Comment && n.last_line() < n.line()) problem = "comment ends above its start";
    if (problem.empty()) problem = CheckText("name", n.name());
    if (problem.empty()) problem = CheckText("type", n.type());
    if (problem.empty()) problem = CheckText("value", n.value());
    if (problem.empty()) problem = CheckText("signature", n.signature());
    for (std::string_view line : n.comment()) {
      if (problem.empty()) problem = CheckText("comment line", line);
    }
  }};
  schema::Walk(*parsed.file, handlers);
  return problem;
}

std::string CheckJob(std::string_view data) {
  // Parsing does not depend on the language: a schema that the first job
  // could not parse fails the same way in the others.
  bool parsed = false;
  std::string problem = RunJob<to_java::Java>(data, parsed);
  if (problem.empty() && parsed) problem = RunJob<to_go::Go>(data, parsed);
  if (problem.empty() && parsed) problem = RunJob<to_ts::Ts>(data, parsed);
  if (problem.empty() && parsed) problem = RunJob<to_cs::Cs>(data, parsed);
  return problem;
}

}  // namespace fuzz
