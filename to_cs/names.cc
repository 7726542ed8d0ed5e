#include "to_cs/names.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace to_cs {

// C#'s keywords: the reserved ones, Mono's own (__arglist and the like), and
// the contextual ones, which some places read as keywords (a type named
// `var`, `dynamic`, `record` or `nint` means another thing there). '@' is
// taken before any identifier, so writing it before all of them is safe.
// Sorted.
constexpr std::string_view kKeywords[] = {
    "__arglist", "__makeref", "__reftype", "__refvalue", "abstract", "add", "alias", "allows",
    "and", "args", "as", "ascending", "async", "await", "base", "bool", "break", "by", "byte",
    "case", "catch", "char", "checked", "class", "const", "continue", "decimal", "default",
    "delegate", "descending", "do", "double", "dynamic", "else", "enum", "equals", "event",
    "explicit", "extension", "extern", "false", "field", "file", "finally", "fixed", "float", "for",
    "foreach", "from", "get", "global", "goto", "group", "if", "implicit", "in", "init", "int",
    "interface", "internal", "into", "is", "join", "let", "lock", "long", "managed", "nameof",
    "namespace", "new", "nint", "not", "notnull", "nuint", "null", "object", "on", "operator", "or",
    "orderby", "out", "override", "params", "partial", "private", "protected", "public", "readonly",
    "record", "ref", "remove", "required", "return", "sbyte", "scoped", "sealed", "select", "set",
    "short", "sizeof", "stackalloc", "static", "string", "struct", "switch", "this", "throw",
    "true", "try", "typeof", "uint", "ulong", "unchecked", "unmanaged", "unsafe", "ushort", "using",
    "value", "var", "virtual", "void", "volatile", "when", "where", "while", "with", "yield",
};
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));
static_assert(std::size(kKeywords) <= 128);
static_assert(std::all_of(std::begin(kKeywords), std::end(kKeywords), [](std::string_view k) {
  return k.size() >= 2 && static_cast<unsigned char>(k[0]) < 128 && k[1] >= '_' && k[1] <= 'z';
}));
static_assert(std::all_of(std::begin(kKeywords), std::end(kKeywords),
                          [](std::string_view k) { return k.size() <= KeywordIndex::kMostSize; }));

namespace {

constexpr std::size_t kLongestKeyword = 10;  // "__refvalue", "descending", "stackalloc"

// Calls `part` with each part of a dotted name, in order, and whether a dot
// stands before it; a leading dot gives an empty first part.
template <class F>
void EachPart(std::string_view name, F part) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t dot = name.find('.', from);
    part(name.substr(from, dot - from), from != 0);
    if (dot == name.npos) return;
    from = dot + 1;
  }
}

// Whether the parts of `name` (dotted), joined by '_' without a leading
// dot, make a keyword.
bool JoinsToKeyword(std::string_view name) {
  if (name.starts_with('.')) name.remove_prefix(1);
  if (name.size() > kLongestKeyword) return false;
  std::array<char, kLongestKeyword> joined{};
  std::replace_copy(name.begin(), name.end(), joined.begin(), '.', '_');
  return IsKeyword({joined.data(), name.size()});
}

}  // namespace

constexpr KeywordIndex MakeIndex() {
  KeywordIndex index{};
  for (std::string_view k : kKeywords) {
    ++index.count[static_cast<unsigned char>(k[0])][k.size()];
    index.sizes[static_cast<unsigned char>(k[0])] |= static_cast<std::uint16_t>(1u << k.size());
    index.seconds[static_cast<unsigned char>(k[0])][k.size()] |= 1u << (k[1] - '_');
  }
  std::size_t n = 0;
  for (unsigned first = 0; first < 128; ++first) {
    for (std::size_t size = 0; size <= KeywordIndex::kMostSize; ++size) {
      index.begin[first][size] = static_cast<std::uint8_t>(n);
      n += index.count[first][size];
    }
  }
  std::uint8_t placed[128][KeywordIndex::kMostSize + 1] = {};
  for (std::size_t k = 0; k < std::size(kKeywords); ++k) {
    const auto first = static_cast<unsigned char>(kKeywords[k][0]);
    const std::size_t size = kKeywords[k].size();
    index.order[index.begin[first][size] + placed[first][size]++] = static_cast<std::uint8_t>(k);
  }
  return index;
}
constexpr KeywordIndex kKeywordIndex = MakeIndex();

std::span<const std::string_view> AllKeywords() { return kKeywords; }

void PutName(pipeline::Writer& w, std::string_view name, std::string_view after) {
  if (!HasDot(name)) {
    w.Line<"%s%s%s">(AtSign(name), name, after);
    return;
  }
  // A dotted name: its parts joined by '_', without a leading dot.
  if (JoinsToKeyword(name)) w.Line<"@">();
  bool first = true;
  EachPart(name, [&](std::string_view part, bool) {
    if (part.empty()) return;
    if (!first) w.Line<"_">();
    w.Line<"%s">(part);
    first = false;
  });
  w.Line<"%s">(after);
}

bool SameAsDotted(std::string_view field, std::string_view owner) {
  if (owner.starts_with('.')) owner.remove_prefix(1);
  if (field.size() != owner.size()) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != (owner[i] == '.' ? '_' : owner[i])) return false;
  }
  return true;
}

void PutType(pipeline::Writer& w, std::string_view pbType) {
  if (const std::string_view scalar = ScalarType(pbType); !scalar.empty()) {
    w.Line<"%s">(scalar);
    return;
  }
  PutQualified(w, pbType);
}

void PutQualified(pipeline::Writer& w, std::string_view pbType) {
  if (const TypePiece piece = QualifiedPiece(pbType); piece.whole) {
    w.Line<"%s%s">(piece.prefix, piece.text);
    return;
  }
  EachPart(pbType, [&](std::string_view part, bool after_dot) {
    if (part.empty()) {
      w.Line<"global::">();  // the leading dot
    } else {
      w.Line<"%s%s%s">(after_dot && part.data() != pbType.data() + 1 ? "." : "", AtSign(part), part);
    }
  });
}

}  // namespace to_cs
