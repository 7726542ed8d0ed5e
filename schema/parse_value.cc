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

Text Parser::Keep(std::string text) {
  // Rebuilt texts repeat (map<string,string>, a.b.C written with spaces), so
  // each distinct one is kept once.
  const auto size = static_cast<std::uint32_t>(text.size());
  auto found = kept_.find(text);
  if (found != kept_.end()) return {Text::kRebuilt | found->second, size};
  const auto index = static_cast<std::uint32_t>(file_.rebuilt_.size());
  std::string_view kept = file_.texts_.emplace_front(std::move(text));
  file_.rebuilt_.push_back(kept);
  kept_.emplace(kept, index);
  return {Text::kRebuilt | index, size};
}

Text Parser::KeepView(std::string_view text) {
  const auto index = static_cast<std::uint32_t>(file_.rebuilt_.size());
  file_.rebuilt_.push_back(text);
  return {Text::kRebuilt | index, static_cast<std::uint32_t>(text.size())};
}

Text Parser::ParseDottedName(std::string_view first, std::string_view rest) {
  Pieces pieces;
  if (AtDottedName()) {
    pieces.begin = tok_.text;
    pieces.end = EndOfDottedName(tok_.text);
    TakeTo(pieces.end);
  } else {
    TakeIdentInto(pieces, first);
  }
  while (tok_.Is('.')) {
    TakeInto(pieces);
    TakeIdentInto(pieces, rest);
  }
  return Finish(pieces);
}

void Parser::AddTypeName(Pieces& out, std::string_view expected, Sink sink) {
  if (tok_.Is('.')) TakeInto(out, sink);
  TakeIdentInto(out, expected, sink);
  AddTypeNameParts(out, sink);
}

Text Parser::ParseLeadingDotTypeName(std::string_view expected, Sink sink) {
  Pieces pieces;
  AddTypeName(pieces, expected, sink);
  return Finish(pieces);
}

Text Parser::ParseTypeNameParts(const char* begin, const char* end, Sink sink) {
  Pieces pieces;
  pieces.begin = begin;
  pieces.end = end;
  AddTypeNameParts(pieces, sink);
  return Finish(pieces);
}

void Parser::AddTypeNameParts(Pieces& out, Sink sink) {
  while (tok_.Is('.')) {
    TakeInto(out, sink);
    TakeIdentInto(out, "type name part after \".\"", sink);
  }
}

// Where the parts of an option name written without spaces or comments end,
// the last dot left out; `at` when not even the first part is so written.
const char* Parser::EndOfOptionName(const char* at) {
  for (const char* part = at;;) {
    const char* end;
    if (*part == '(') {
      const char* name = part[1] == '.' ? part + 2 : part + 1;
      if (!(ClassOf(*name) & kIdentStart)) return part == at ? at : part - 1;
      end = EndOfDottedName(name);
      if (*end != ')') return part == at ? at : part - 1;
      ++end;
    } else if (ClassOf(*part) & kIdentStart) {
      end = EndOfDottedName(part);
    } else {
      return part == at ? at : part - 1;
    }
    if (*end != '.' || !(ClassOf(end[1]) & kIdentStart || end[1] == '(')) return end;
    part = end + 1;
  }
}

Text Parser::ParseOptionName() {
  // Parts are names or "(" extension name ")", joined by dots: (a.b).c.(d)
  // Most are written without spaces, many are one name: read at once as far
  // as they are so written, and given as a view of the text when nothing
  // follows.
  const char* begin = tok_.text;
  const char* end = nullptr;
  if (tok_.Is('(') || AtDottedName()) {
    if (const char* to = EndOfOptionName(tok_.text); to != tok_.text) {
      end = to;
      TakeTo(end);
    }
  } else if (tok_.kind == Tok::Ident) {
    end = tok_.end();
    Take();
  }
  if (end != nullptr && !tok_.Is('.')) return InSource(begin, end);
  Pieces pieces;
  if (end != nullptr) {
    pieces.begin = begin;
    pieces.end = end;
    TakeInto(pieces);
  }
  for (;;) {
    if (tok_.Is('(')) {
      TakeInto(pieces);
      if (tok_.Is('.')) TakeInto(pieces);
      TakeIdentInto(pieces, "extension name");
      while (tok_.Is('.')) {
        TakeInto(pieces);
        TakeIdentInto(pieces, "extension name part after \".\"");
      }
      ExpectInto(pieces, ')', "\")\" after the extension name");
    } else {
      TakeIdentInto(pieces, "option name");
    }
    if (!tok_.Is('.')) break;
    TakeInto(pieces);
  }
  return Finish(pieces);
}

void Parser::ParseBracketOptions(std::uint32_t owner) {
  Take();  // "["
  for (;;) {
    const std::uint32_t at = Offset(tok_.text);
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
  const char* from = tok_.text;
  if (tok_.Is('{')) {
    ParseAggregate();
  } else {
    ParseScalar("option value");
  }
  return SpanFrom(from);
}

void Parser::ParseScalar(std::string_view expected) {
  if (tok_.Is('-') || tok_.Is('+')) {
    Take();
    if (tok_.kind != Tok::Int && tok_.kind != Tok::Float && tok_.kind != Tok::Ident) {
      Fail(tok_, "number after the sign");
    }
    Take();
    return;
  }
  switch (tok_.kind) {
    case Tok::String:
      while (tok_.kind == Tok::String) Take();  // adjacent literals are one value
      return;
    case Tok::Int:
    case Tok::Float:
      Take();
      return;
    case Tok::Ident:
      Take();
      while (tok_.Is('.')) {
        Take();
        if (tok_.kind != Tok::Ident) Fail(tok_, "name part after \".\"");
        Take();
      }
      return;
    default:
      Fail(tok_, expected);
  }
}

void Parser::ParseAggregate() {
  // A message value in text form: { name: value, name { ... } [ext.name]: [...] }
  Nest nest(*this, tok_);
  const char close = tok_.Is('<') ? '>' : '}';
  Take();
  const std::string_view expected = close == '}' ? "field name or \"}\"" : "field name or \">\"";
  for (;;) {
    if (tok_.Is(close)) {
      Take();
      return;
    }
    if (tok_.Is('[')) {
      // [pkg.ext] or [type.googleapis.com/pkg.Type]
      Take();
      TakeIdent("extension or type name");
      while (tok_.Is('.') || tok_.Is('/')) {
        Take();
        TakeIdent("name part");
      }
      Expect(']', "\"]\" after the extension name");
    } else if (tok_.kind == Tok::Ident) {
      Take();
    } else {
      Fail(tok_, expected);
    }
    if (Accept(':')) {
      ParseAggregateValue();
    } else if (tok_.Is('{') || tok_.Is('<')) {
      ParseAggregate();
    } else {
      Fail(tok_, "\":\" or \"{\" after the field name");
    }
    if (!Accept(',')) Accept(';');
  }
}

void Parser::ParseAggregateValue() {
  if (tok_.Is('{') || tok_.Is('<')) {
    ParseAggregate();
    return;
  }
  if (!tok_.Is('[')) {
    ParseScalar("value");
    return;
  }
  Nest nest(*this, tok_);
  Take();
  if (Accept(']')) return;
  for (;;) {
    ParseAggregateValue();
    if (Accept(',')) continue;
    Expect(']', "\",\" or \"]\" in the list");
    return;
  }
}

Text Parser::ParseStringValue(std::string_view expected) {
  if (tok_.kind != Tok::String) Fail(tok_, expected);
  const Token first = tok_;
  Take();
  if (tok_.kind != Tok::String && !first.flag) {
    const char* from = first.text + 1;
    const char* to = first.end();
    if (to > from && to[-1] == first.text[0]) --to;
    return InSource(from, to);
  }
  std::string value;
  AppendStringValue(value, first.view());
  while (tok_.kind == Tok::String) {
    AppendStringValue(value, tok_.view());
    Take();
  }
  // Names must stay text: escapes may not make NUL characters or bad UTF-8.
  if (!IsCleanText(value)) Fail(first, "string whose escapes give UTF-8 text without NUL characters");
  return Keep(std::move(value));
}

std::int64_t Parser::ParseSignedInteger(bool allow_minus, std::string_view expected) {
  bool negative = false;
  if (allow_minus && tok_.Is('-')) {
    Take();
    negative = true;
  }
  if (tok_.kind != Tok::Int) Fail(tok_, expected);
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::uint64_t v = tok_.value;
  if (tok_.flag || v > kMax + (negative ? 1 : 0)) Fail(tok_, "integer in the signed 64-bit range");
  Take();
  if (!negative) return static_cast<std::int64_t>(v);
  if (v == kMax + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(v);
}

}  // namespace schema
