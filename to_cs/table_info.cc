#include <algorithm>
#include <cstdint>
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
  // A comment line holds no LF; of the others, each starts with one of
  // three bytes, each looked for in one search.
  if (line.find('\r') != line.npos) return true;
  for (const char first : {'\xC2', '\xE2'}) {
    for (std::size_t i = line.find(first); i != line.npos; i = line.find(first, i + 1)) {
      if (IsLineEnd(line, i)) return true;
    }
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

// A field of a class: an ordinary field, a map field or a field of a oneof.
struct Member {
  std::string_view name;
  std::string_view type;  // the type text, before the type map
  enum Shape : std::uint8_t { kOne, kList, kMap } shape;
};

// Calls `f` with each field of a message that its class holds, in source
// order, while it returns true: its ordinary fields, its map fields and the
// fields of its oneofs (a oneof is one of its fields set, which a class of
// plain fields holds as each of them). Groups are left out, as in every
// language. Whether it went through them all.
template <class F>
bool EachMember(const schema::Node& m, F&& f) {
  for (const schema::Node& c : m.children()) {
    const schema::Kind kind = c.kind();
    if (kind == schema::Kind::Field) {  // the most, looked for first
      if (!f(Member{c.name(), c.field_type(), c.repeated() ? Member::kList : Member::kOne})) return false;
    } else if (kind == schema::Kind::MapField) {
      if (!f(Member{c.name(), c.field_type(), Member::kMap})) return false;
    } else if (kind == schema::Kind::Oneof) {
      for (const schema::Node& o : c.children()) {
        if (o.kind() == schema::Kind::Field && !f(Member{o.name(), o.field_type(), Member::kOne})) return false;
      }
    }
  }
  return true;
}

// The fields of a message that its class holds (EachMember), read once, for
// the block and its trace lines.
class Members {
 public:
  explicit Members(const schema::Node& m) {
    std::size_t n = 0;
    if (EachMember(m, [&](const Member& member) {
          if (n == kInPlace) return false;
          in_place_.items[n++] = member;
          return true;
        })) {
      size_ = n;
      return;
    }
    // More than room in place: all of them, read again.
    EachMember(m, [&](const Member& member) {
      more_.push_back(member);
      return true;
    });
    data_ = more_.data();
    size_ = more_.size();
  }
  Members(const Members&) = delete;
  Members& operator=(const Members&) = delete;
  const Member* begin() const { return data_; }
  const Member* end() const { return data_ + size_; }

 private:
  static constexpr std::size_t kInPlace = 32;
  // Room for the first members, left as it is until they are stored (a
  // class's block is built for every message: clearing room for 32 of
  // them cost more than storing its fields).
  union InPlace {
    InPlace() {}
    Member items[kInPlace];
  } in_place_;
  std::vector<Member> more_;  // all of them, when they are more
  const Member* data_ = in_place_.items;
  std::size_t size_ = 0;
};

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
  if (const TypePiece piece = QualifiedPiece(packageName); piece.whole) {
    w.Line<"namespace %s%s {\n">(piece.prefix, piece.text);
    return;
  }
  w.Line<"namespace ">();
  PutQualified(w, packageName);
  w.Line<" {\n">();
}

namespace {

// The line of an enum value whose name is a keyword, holds a dot or is
// value__, the name of the field that holds an enum's number in C#. Apart
// from the line of the others, which it would slow down there.
[[gnu::noinline]] void OtherValueLine(pipeline::Writer& w, std::string_view name, std::int64_t number) {
  const std::string_view after = name == "value__" ? kClash : std::string_view{};
  w.Line<"  ">();
  PutName(w, name, after);
  w.Line<" = %d,\n">(number);
}

}  // namespace

void Cs::EnumBlock(pipeline::BlockText& block, const schema::Node& e) {
  std::optional<CommentLines> comment;
  if (e.has_comment()) comment.emplace(e.comment());
  block.Build([&](pipeline::Writer& w) {
    if (comment) pipeline::BlockLine<"//%s">(w, comment->lines());
    // An enum's name is one identifier, without dots. Numbers beyond int
    // need an enum type of 64 bits.
    const std::string_view enum_name = e.name();
    const std::string_view type = FitsInt(e) ? std::string_view() : std::string_view(" : long");
    w.Line<" public enum %s%s%s {\n">(AtSign(enum_name), enum_name, type);
    for (const schema::Node& v : e.children()) {
      if (v.kind() != schema::Kind::EnumValue) continue;
      const std::string_view name = v.name();
      if (!IsKeyword(name) && name != "value__" && !HasDot(name)) {
        w.Line<"  %s = %d,\n">(name, v.number());  // nearly every value
      } else {
        OtherValueLine(w, name, v.number());
      }
    }
    pipeline::BlockLine<"}">(w);
  });
}

namespace {

// The line of a map field: "  public Dictionary<<key>, <value>> <name>;".
// Apart from the line of the other fields, which it would slow down there.
[[gnu::noinline]] void MapLine(pipeline::Writer& w, const Member& f, std::string_view at, std::string_view after) {
  std::string_view key, value;
  SplitMap(f.type, key, value);
  if (const TypePiece k = PieceOf(key), v = PieceOf(value); k.whole && v.whole) {
    if (k.prefix.empty() && v.prefix.empty() && at.empty() && after.empty()) {
      // The most: the whole line at once, without its empty pieces.
      w.Line<"  public Dictionary<%s, %s> %s;\n">(k.text, v.text, f.name);
      return;
    }
    w.Line<"  public Dictionary<%s%s, %s%s">(k.prefix, k.text, v.prefix, v.text);
  } else {
    w.Line<"  public Dictionary<">();
    PutType(w, key);
    w.Line<", ">();
    PutType(w, value);
  }
  w.Line<"> %s%s%s;\n">(at, f.name, after);
}

// The line of a field other than the most: a map field, a name with '@'
// before it or '_' after it, a type with '@' or "global::" or written part
// by part. Apart from the line of the others, as MapLine; it finds the
// type's piece again, so that the common line never stores it.
[[gnu::noinline]] void OtherLine(pipeline::Writer& w, const Member& f, const Owner& owner) {
  // C# refuses a member named as its class.
  const std::string_view after = owner.IsNamed(f.name) ? kClash : std::string_view{};
  const std::string_view at = AtSign(f.name);
  if (f.shape == Member::kMap) {
    MapLine(w, f, at, after);
    return;
  }
  if (const TypePiece t = PieceOf(f.type); t.whole && after.empty()) {
    if (f.shape == Member::kList) {
      w.Line<"  public List<%s%s> %s%s;\n">(t.prefix, t.text, at, f.name);
    } else {
      w.Line<"  public %s%s %s%s;\n">(t.prefix, t.text, at, f.name);
    }
  } else if (f.shape == Member::kList) {
    w.Line<"  public List<">();
    PutType(w, f.type);
    w.Line<"> %s%s%s;\n">(at, f.name, after);
  } else {
    w.Line<"  public ">();
    PutType(w, f.type);
    w.Line<" %s%s%s;\n">(at, f.name, after);
  }
}

// The line of one field of a class: "  public <type> <name>;".
[[gnu::always_inline]] inline void FieldLine(pipeline::Writer& w, const Member& f, const Owner& owner) {
  // Nearly every field: a name that needs nothing of its own and a scalar
  // type, or a type name written as it stands, in one line at once.
  const auto line = [&](std::string_view type) {
    if (f.shape == Member::kList) {
      w.Line<"  public List<%s> %s;\n">(type, f.name);
    } else {
      w.Line<"  public %s %s;\n">(type, f.name);
    }
  };
  if (f.shape != Member::kMap && !IsKeyword(f.name) && !owner.IsNamed(f.name)) {
    if (const std::string_view scalar = ScalarType(f.type); !scalar.empty()) return line(scalar);
    if (const TypePiece t = QualifiedPiece(f.type); t.whole && t.prefix.empty()) return line(t.text);
  }
  OtherLine(w, f, owner);
}

}  // namespace

void Cs::ClassBlock(pipeline::BlockText& block, const schema::Node& m) {
  const Members members(m);
  block.console().Lines([&](pipeline::Writer& w) {
    for (const Member& f : members) w.Line<"  Field: %s:%s \n">(f.name, f.type);
  });
  block.Build([&](pipeline::Writer& w) {
    const std::string_view owner = m.name();
    if (m.kind() == schema::Kind::Message) {
      // A message's name is one identifier, without dots.
      w.Line<" [System.Serializable]\n public class %s%s {\n">(AtSign(owner), owner);
    } else {
      w.Line<" [System.Serializable]\n public class ">();
      PutName(w, owner);
      w.Line<" {\n">();
    }
    const Owner named(owner);
    for (const Member& f : members) FieldLine(w, f, named);
    pipeline::BlockLine<"}">(w);
  });
}

}  // namespace to_cs
