#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/console.h"
#include "to_cs/cs.h"
#include "to_cs/names.h"

namespace to_cs {
namespace {

// What ends a C# line comment: CR, LF, and NEL, LS and PS in UTF-8.
bool IsLineEnd(std::string_view text, std::size_t i) {
  const char c = text[i];
  if (c == '\r' || c == '\n') return true;
  if (c == '\xC2') return i + 1 < text.size() && text[i + 1] == '\x85';
  if (c == '\xE2') return i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
  return false;
}
std::size_t LineEndSize(char first) { return first == '\xC2' ? 2 : first == '\xE2' ? 3 : 1; }

bool HasLineEnd(std::string_view line) {
  for (std::size_t i = line.find_first_of("\r\n\xC2\xE2"); i != line.npos; i = line.find_first_of("\r\n\xC2\xE2", i + 1)) {
    if (IsLineEnd(line, i)) return true;
  }
  return false;
}

// The comment lines of an enum as one C# line comment takes them: a line
// end kept in a line (a carriage return of a Windows line end, a NEL or a
// line separator) would end the comment and turn the rest into code, so it
// is left out. The lines are copied only when one of them holds one.
class CommentLines {
 public:
  explicit CommentLines(std::span<const std::string_view> lines) : lines_(lines) {
    if (std::none_of(lines.begin(), lines.end(), HasLineEnd)) return;
    kept_.reserve(lines.size());  // views_ point into kept_: no reallocation
    views_.reserve(lines.size());
    for (std::string_view line : lines) {
      std::string& s = kept_.emplace_back();
      for (std::size_t i = 0; i < line.size();) {
        if (IsLineEnd(line, i)) {
          i += LineEndSize(line[i]);
        } else {
          s += line[i++];
        }
      }
      views_.emplace_back(s);
    }
    lines_ = views_;
  }
  CommentLines(const CommentLines&) = delete;
  CommentLines& operator=(const CommentLines&) = delete;
  std::span<const std::string_view> lines() const { return lines_; }

 private:
  std::vector<std::string> kept_;
  std::vector<std::string_view> views_;
  std::span<const std::string_view> lines_;
};

// Whether every value of the enum fits C#'s default enum type, int.
bool FitsInt(const schema::Node& e) {
  for (const schema::Node& v : e.children()) {
    if (v.kind() != schema::Kind::EnumValue) continue;
    const std::int64_t n = v.number();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return false;
  }
  return true;
}

// Calls `member` with each field of a message that its class holds, in
// source order: its ordinary fields, its map fields and the fields of its
// oneofs (a oneof is one of its fields set, which a class of plain fields
// holds as each of them). Groups are left out, as in every language.
template <class F>
void EachMember(const schema::Node& m, F member) {
  for (const schema::Node& c : m.children()) {
    switch (c.kind()) {
      case schema::Kind::Field:
      case schema::Kind::MapField:
        member(c);
        break;
      case schema::Kind::Oneof:
        for (const schema::Node& f : c.children()) {
          if (f.kind() == schema::Kind::Field) member(f);
        }
        break;
      default:
        break;
    }
  }
}

// The key and value type texts of a map field's type "map<K,V>".
void SplitMap(std::string_view type, std::string_view& key, std::string_view& value) {
  const auto trim = [](std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
    return t;
  };
  const std::size_t open = type.find('<');
  const std::size_t comma = type.find(',', open);
  const std::size_t close = type.rfind('>');
  key = trim(type.substr(open + 1, comma - open - 1));
  value = trim(type.substr(comma + 1, close - comma - 1));
}

}  // namespace

std::string_view Cs::TypeMap(std::string_view pbType) { return ScalarType(pbType); }

void Cs::Head(pipeline::Writer& w, std::string_view packageName, std::string_view Name) {
  pipeline::FrameLine<"using System.Collections.Generic;">(w);
  pipeline::Banner<"author:kovar  2024.11.27">(w, Name);
  if (packageName.empty()) return;
  w.Line<"namespace ">();
  PutQualified(w, packageName);
  w.Line<" {\n">();
}

void Cs::EnumBlock(pipeline::BlockText& block, const schema::Node& e) {
  std::optional<CommentLines> comment;
  if (e.has_comment()) comment.emplace(e.comment());
  block.Build([&](pipeline::Writer& w) {
    using pipeline::BlockLine;
    if (comment) BlockLine<"//%s">(w, comment->lines());
    w.Line<" public enum ">();
    PutName(w, e.name());
    // Numbers beyond int need an enum type of 64 bits.
    if (FitsInt(e)) {
      w.Line<" {\n">();
    } else {
      w.Line<" : long {\n">();
    }
    for (const schema::Node& v : e.children()) {
      if (v.kind() != schema::Kind::EnumValue) continue;
      w.Line<"  ">();
      PutName(w, v.name(), v.name() == "value__" ? kClash : std::string_view{});
      w.Line<" = %d,\n">(v.number());
    }
    BlockLine<"}">(w);
  });
}

void Cs::ClassBlock(pipeline::BlockText& block, const schema::Node& m) {
  block.console().Lines([&](pipeline::Writer& w) {
    EachMember(m, [&](const schema::Node& f) { w.Line<"  Field: %s:%s \n">(f.name(), f.type()); });
  });
  block.Build([&](pipeline::Writer& w) {
    using pipeline::BlockLine;
    BlockLine<"[System.Serializable]">(w);
    w.Line<" public class ">();
    PutName(w, m.name());
    w.Line<" {\n">();
    EachMember(m, [&](const schema::Node& f) {
      const std::string_view type = f.type();
      if (f.kind() == schema::Kind::MapField) {
        std::string_view key, value;
        SplitMap(type, key, value);
        w.Line<"  public Dictionary<">();
        PutType(w, key);
        w.Line<", ">();
        PutType(w, value);
        w.Line<"> ">();
      } else if (f.repeated()) {
        w.Line<"  public List<">();
        PutType(w, type);
        w.Line<"> ">();
      } else {
        w.Line<"  public ">();
        PutType(w, type);
        w.Line<" ">();
      }
      // C# refuses a member named as its class.
      PutName(w, f.name(), SameIdentifier(f.name(), m.name()) ? kClash : std::string_view{});
      w.Line<";\n">();
    });
    BlockLine<"}">(w);
  });
}

}  // namespace to_cs
