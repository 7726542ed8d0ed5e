// Names, numbers, strings and option values.
#include <limits>
#include <utility>

#include "schema/parser.h"
#include "schema/text.h"

namespace schema {

void Parser::Pieces::Join(std::string_view token) {
  if (!joined) text.assign(begin, end);
  joined = true;
  text += token;
}

Text Parser::Finish(Pieces& pieces) {
  if (!pieces.joined) {
    return {Offset(pieces.begin), static_cast<std::uint32_t>(pieces.end - pieces.begin)};
  }
  return Keep(std::move(pieces.text));
}

Text Parser::Keep(std::string text) {
  // Rebuilt texts repeat (map<string,string>, a.b.C written with spaces), so
  // each distinct one is kept once.
  const auto size = static_cast<std::uint32_t>(text.size());
  auto found = kept_.find(text);
  if (found != kept_.end()) return {Text::kRebuilt | found->second, size};
  const auto index = static_cast<std::uint32_t>(file_.rebuilt_.size());
  std::string_view kept = file_.texts_.emplace_back(std::move(text));
  file_.rebuilt_.push_back(kept);
  kept_.emplace(kept, index);
  return {Text::kRebuilt | index, size};
}

Text Parser::KeepView(std::string_view text) {
  const auto index = static_cast<std::uint32_t>(file_.rebuilt_.size());
  file_.rebuilt_.push_back(text);
  return {Text::kRebuilt | index, static_cast<std::uint32_t>(text.size())};
}

Text Parser::ParseDottedName(Token first, std::string_view expected) {
  Pieces pieces;
  pieces.Add(first.text);
  while (Peek().Is('.')) {
    pieces.Add(Next().text);
    pieces.Add(ExpectIdent(expected).text);
  }
  return Finish(pieces);
}

void Parser::AddTypeName(Pieces& out, const Token* first, std::string_view expected) {
  Token t = first != nullptr ? *first : Next();
  if (t.Is('.')) {
    out.Add(t.text);
    t = ExpectIdent(expected);
  } else if (t.kind != Tok::Ident) {
    Fail(t, expected);
  }
  out.Add(t.text);
  while (Peek().Is('.')) {
    out.Add(Next().text);
    out.Add(ExpectIdent("type name part after \".\"").text);
  }
}

Text Parser::ParseTypeName(std::string_view expected) {
  Pieces pieces;
  AddTypeName(pieces, nullptr, expected);
  return Finish(pieces);
}

Text Parser::ParseOptionName() {
  // Parts are names or "(" extension name ")", joined by dots: (a.b).c.(d)
  Pieces pieces;
  for (;;) {
    if (Peek().Is('(')) {
      pieces.Add(Next().text);
      if (Peek().Is('.')) pieces.Add(Next().text);
      pieces.Add(ExpectIdent("extension name").text);
      while (Peek().Is('.')) {
        pieces.Add(Next().text);
        pieces.Add(ExpectIdent("extension name part after \".\"").text);
      }
      pieces.Add(Expect(')', "\")\" after the extension name").text);
    } else {
      pieces.Add(ExpectIdent("option name").text);
    }
    if (!Peek().Is('.')) break;
    pieces.Add(Next().text);
  }
  return Finish(pieces);
}

void Parser::ParseBracketOptions(std::uint32_t owner) {
  Next();  // "["
  for (;;) {
    const std::uint32_t at = Offset(Peek().text.data());
    const Text name = ParseOptionName();
    Expect('=', "\"=\" after the option name");
    const Text value = ParseConstant();
    if (owner != kNone) {
      Record& r = file_.records_.emplace_back();
      r.set_kind(Kind::Option);
      r.at = at;
      r.a = value.offset;
      r.b = value.size;
      SetName(static_cast<std::uint32_t>(file_.records_.size() - 1), name);
    }
    if (Accept(',')) continue;
    Expect(']', "\",\" or \"]\" in the option list");
    return;
  }
}

Text Parser::ParseConstant() {
  Token first = Peek();
  if (first.Is('{')) {
    ParseAggregate();
  } else {
    ParseScalar("option value");
  }
  return SpanFrom(first);
}

void Parser::ParseScalar(std::string_view expected) {
  Token t = Peek();
  if (t.Is('-') || t.Is('+')) {
    Next();
    t = Peek();
    if (t.kind != Tok::Int && t.kind != Tok::Float && t.kind != Tok::Ident) {
      Fail(t, "number after the sign");
    }
    Next();
    return;
  }
  switch (t.kind) {
    case Tok::String:
      while (Peek().kind == Tok::String) Next();  // adjacent literals are one value
      return;
    case Tok::Int:
    case Tok::Float:
      Next();
      return;
    case Tok::Ident:
      Next();
      while (Peek().Is('.')) {
        Next();
        ExpectIdent("name part after \".\"");
      }
      return;
    default:
      Fail(t, expected);
  }
}

void Parser::ParseAggregate() {
  // A message value in text form: { name: value, name { ... } [ext.name]: [...] }
  Token open = Next();
  Nest nest(*this, open);
  const char close = open.Is('<') ? '>' : '}';
  const std::string_view expected = close == '}' ? "field name or \"}\"" : "field name or \">\"";
  for (;;) {
    const Token t = Peek();
    if (t.Is(close)) {
      Next();
      return;
    }
    if (t.Is('[')) {
      // [pkg.ext] or [type.googleapis.com/pkg.Type]
      Next();
      ExpectIdent("extension or type name");
      while (Peek().Is('.') || Peek().Is('/')) {
        Next();
        ExpectIdent("name part");
      }
      Expect(']', "\"]\" after the extension name");
    } else if (t.kind == Tok::Ident) {
      Next();
    } else {
      Fail(t, expected);
    }
    if (Accept(':')) {
      ParseAggregateValue();
    } else if (Peek().Is('{') || Peek().Is('<')) {
      ParseAggregate();
    } else {
      Fail(Peek(), "\":\" or \"{\" after the field name");
    }
    if (!Accept(',')) Accept(';');
  }
}

void Parser::ParseAggregateValue() {
  const Token t = Peek();
  if (t.Is('{') || t.Is('<')) {
    ParseAggregate();
    return;
  }
  if (!t.Is('[')) {
    ParseScalar("value");
    return;
  }
  Token open = Next();
  Nest nest(*this, open);
  if (Accept(']')) return;
  for (;;) {
    ParseAggregateValue();
    if (Accept(',')) continue;
    Expect(']', "\",\" or \"]\" in the list");
    return;
  }
}

Text Parser::ParseStringValue(std::string_view expected) {
  Token t = Peek();
  if (t.kind != Tok::String) Fail(t, expected);
  Next();
  if (Peek().kind != Tok::String && t.text.find('\\') == std::string_view::npos) {
    std::string_view v = t.text.substr(1);
    if (!v.empty() && v.back() == t.text[0]) v.remove_suffix(1);
    return InSource(v);
  }
  std::string value;
  AppendStringValue(value, t.text);
  while (Peek().kind == Tok::String) AppendStringValue(value, Next().text);
  // Names must stay text: escapes may not make NUL characters or bad UTF-8.
  if (!IsCleanText(value)) Fail(t, "string whose escapes give UTF-8 text without NUL characters");
  return Keep(std::move(value));
}

std::int64_t Parser::ParseInteger(bool allow_minus, std::string_view expected) {
  bool negative = false;
  if (allow_minus && Peek().Is('-')) {
    Next();
    negative = true;
  }
  Token t = Peek();
  if (t.kind != Tok::Int) Fail(t, expected);
  Next();
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t v = 0;
  if (!ReadUnsigned(t.text, v) || v > kMax + (negative ? 1 : 0)) {
    Fail(t, "integer in the signed 64-bit range");
  }
  if (!negative) return static_cast<std::int64_t>(v);
  if (v == kMax + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(v);
}

}  // namespace schema
