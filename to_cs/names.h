// Names and types as C# takes them.
//
// A schema's names are ASCII identifiers, some of them with dots (an extend
// block is named after the extended type, an enum value may be written
// dotted). C# takes each of them, written so:
//   - a C# keyword, reserved or contextual, gets '@' before it: @params is
//     the identifier params, which JsonUtility and reflection see as such;
//   - a dot, which no C# identifier holds, is written '_', and a leading dot
//     is left out: extend .base.Options gives the class base_Options;
//   - a field named as its class, and an enum value named value__ (the
//     field that holds an enum's number), which C# refuses, get a '_' after
//     them (see kClash).
// A type of a message or an enum keeps its dots, as C# reads them, with
// each part written as above; a leading dot, the schema's way to name a
// type from the top, is C#'s "global::".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pipeline/format.h"

namespace to_cs {

// The C# type of a scalar type text ("int32": "int", "bytes": "byte[]"), or
// empty when the text is no scalar type. Inlined where it is used.
[[gnu::always_inline]] inline std::string_view ScalarType(std::string_view t) {
  // By size, the sizes of the commonest types first (string, int32, bool).
  const std::size_t n = t.size();
  if (n == 6) {
    if (t == "string") return "string";
    if (t == "double") return "double";
    if (t == "uint32") return "uint";
    if (t == "uint64") return "ulong";
    if (t == "sint32") return "int";
    if (t == "sint64") return "long";
  } else if (n == 5) {
    if (t == "int32") return "int";
    if (t == "int64") return "long";
    if (t == "float") return "float";
    if (t == "bytes") return "byte[]";
  } else if (n == 4) {
    if (t == "bool") return "bool";
  } else if (n == 7) {
    if (t == "fixed32") return "uint";
    if (t == "fixed64") return "ulong";
  } else if (n == 8) {
    if (t == "sfixed32") return "int";
    if (t == "sfixed64") return "long";
  }
  return {};
}

// Whether C# reads `name` as a keyword somewhere (then it is written with
// '@'). The keywords are looked up by their first byte: most names are told
// apart by its keywords' sizes, or by the second characters of those of
// their size, alone; the others after a few bytes.
struct KeywordIndex {
  static constexpr std::size_t kMostSize = 15;
  // By first byte: a bit for each size of a keyword (bits 2 to 15); none
  // for a byte past ASCII.
  std::uint16_t sizes[256];
  // By first byte and size: a bit for each second character of a keyword,
  // its distance from '_' ('_' bit 0, 'a' to 'z' bits 2 to 27); none for a
  // byte past ASCII.
  std::uint32_t seconds[256][kMostSize + 1];
  // By first character and size: where those keywords start in `order`, and
  // how many there are.
  std::uint8_t begin[128][kMostSize + 1];
  std::uint8_t count[128][kMostSize + 1];
  std::uint8_t order[128];  // indexes of kKeywords, by first character and size
};
extern const KeywordIndex kKeywordIndex;
extern const std::string_view kKeywords[];
// All of kKeywords, sorted.
std::span<const std::string_view> AllKeywords();
inline bool IsKeyword(std::string_view name) {
  // Sizes 0 and 1, which no keyword has, wrap around to large ones here.
  if (name.size() - 2 > KeywordIndex::kMostSize - 2) return false;
  const auto first = static_cast<unsigned char>(name[0]);
  if (!((kKeywordIndex.sizes[first] >> name.size()) & 1)) return false;
  const unsigned bit = static_cast<unsigned char>(name[1]) - unsigned{'_'};
  if (bit > 31 || !((kKeywordIndex.seconds[first][name.size()] >> bit) & 1)) return false;
  const unsigned begin = kKeywordIndex.begin[first][name.size()];
  const unsigned end = begin + kKeywordIndex.count[first][name.size()];
  for (unsigned k = begin; k < end; ++k) {
    const std::string_view keyword = kKeywords[kKeywordIndex.order[k]];
    std::size_t i = 1;
    while (i < name.size() && keyword[i] == name[i]) ++i;
    if (i == name.size()) return true;
  }
  return false;
}

// What goes before `name`: '@' before a keyword, nothing before any other
// name. A view of its own size, so that no line measures it again.
inline std::string_view AtSign(std::string_view name) {
  return IsKeyword(name) ? std::string_view("@") : std::string_view();
}

// Whether a name holds a dot.
inline bool HasDot(std::string_view name) { return name.find('.') != name.npos; }

// What is written after a name that C# refuses where it stands.
inline constexpr std::string_view kClash = "_";

// Writes the declared name `name` as a C# identifier, with `after` behind it.
void PutName(pipeline::Writer& w, std::string_view name, std::string_view after = {});
// The same for a name without dots (a field's).
inline void PutPlainName(pipeline::Writer& w, std::string_view name, std::string_view after = {}) {
  w.Line<"%s%s%s">(AtSign(name), name, after);
}

// Whether `field`, written as an identifier, is the identifier `owner`
// (a declared name) is written as.
bool SameAsDotted(std::string_view field, std::string_view owner);
// The name of a class, as its fields are compared with it: its size as an
// identifier is found once, for all of them.
class Owner {
 public:
  explicit Owner(std::string_view name)
      : name_(name), size_(name.starts_with('.') ? name.size() - 1 : name.size()) {}
  // Whether `field` is written as the class's name.
  bool IsNamed(std::string_view field) const {
    if (field.size() != size_) return false;  // most fields, at once
    if (size_ == name_.size() && field == name_) return true;
    return SameAsDotted(field, name_);
  }

 private:
  std::string_view name_;
  std::size_t size_;
};

// A type text as one piece of a line: `prefix` ('@' before a keyword, or
// "global::" for a leading dot) and `text`, the C# type when it is a scalar
// type or a name whose parts need nothing of their own: most names. `whole`
// is false for the others (a part that is a keyword, an empty part past the
// first), which PutQualified writes part by part.
struct TypePiece {
  std::string_view prefix;
  std::string_view text;
  bool whole;
};
// The same for the name of a message, an enum or a package: a search for
// each dot, and a look at each part for a keyword.
inline TypePiece QualifiedPiece(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == name.npos) return {AtSign(name), name, true};
  for (std::size_t from = 0;;) {
    const std::string_view part(name.data() + from, (dot == name.npos ? name.size() : dot) - from);
    // An empty part but the first (a leading dot) is written part by part.
    if (part.empty() ? from != 0 : IsKeyword(part)) return {"", name, false};
    if (dot == name.npos) break;
    from = dot + 1;
    dot = name.find('.', from);
  }
  if (name[0] == '.') return {"global::", std::string_view(name.data() + 1, name.size() - 1), true};
  return {"", name, true};
}
[[gnu::always_inline]] inline TypePiece PieceOf(std::string_view pbType) {
  if (const std::string_view scalar = ScalarType(pbType); !scalar.empty()) return {"", scalar, true};
  return QualifiedPiece(pbType);
}

// Writes a dotted name as C# reads it: each part as an identifier, dots
// kept, a leading dot as "global::".
void PutQualified(pipeline::Writer& w, std::string_view name);

// Writes the C# type of the type text `pbType`: a scalar type, or the name
// of a message or an enum (PutQualified).
void PutType(pipeline::Writer& w, std::string_view pbType);

}  // namespace to_cs
