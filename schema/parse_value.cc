// Names, numbers, strings, options and their values.
#include <limits>

#include "schema/parser.h"
#include "schema/text.h"

namespace schema {

// Reads the names, strings, options and constants that declarations are made of and returns them
// as Texts, which point into the source or number an entry of file_.rebuilt_. A name is gathered
// in Pieces and stays a stretch of source until Join has to copy it; joined_ is a single buffer,
// so only one name can be under construction at a time. Options first go through OptionOnOneLine,
// which looks at characters without taking tokens, and ParseAssignment takes over from wherever
// that stopped. Constants are checked by recursion but kept only as their source text.
void Parser::Join(Pieces& pieces, std::string_view token) {
  if (!pieces.joined) joined_.assign(pieces.begin, pieces.end);
  pieces.joined = true;
  joined_ += token;
}

Text Parser::Keep(std::string_view text) {
  // Rebuilt texts repeat (map<string,string>, a.b.C written with spaces), so
  // each distinct one is kept once.
  const auto size = static_cast<std::uint32_t>(text.size());
  auto found = kept_.find(text);
  if (found != kept_.end()) return Text::Rebuilt(found->second, size);
  const auto index = static_cast<std::uint32_t>(file_.rebuilt_.size());
  // The entry in rebuilt_ and the key in kept_ are views of this stored string, so elements of
  // texts_ must stay in place. The argument itself may be a short-lived buffer, such as the local
  // one in ParseStringValue.
  std::string_view kept = file_.texts_.emplace_front(text);
  file_.rebuilt_.push_back(kept);
  kept_.emplace(kept, index);
  return Text::Rebuilt(index, size);
}

// Copies nothing and looks for no duplicate, so the text must live as long as the File. Callers
// pass views of its source.
Text Parser::KeepView(std::string_view text) {
  const auto index = static_cast<std::uint32_t>(file_.rebuilt_.size());
  file_.rebuilt_.push_back(text);
  return Text::Rebuilt(index, static_cast<std::uint32_t>(text.size()));
}

Text Parser::ParseDottedName(std::string_view first, std::string_view rest) {
  Pieces pieces;
  TakeIdentInto(pieces, first);
  while (tok_.Is('.')) {
    TakeInto(pieces);
    TakeIdentInto(pieces, rest);
  }
  return Finish(pieces);
}

Text Parser::ParseOptionName() {
  Pieces pieces;
  // Each round reads one part, plain or in parentheses, and a "." asks for another: "(my.opt).x"
  // takes two rounds, the dot inside the parentheses belonging to the first.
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

inline Parser::Assignment Parser::ParseAssignment(char last, char more, Sink sink) {
  Assignment assignment;
  OptionOnLine option;
  // tok_ is still the token before the name: "option", "[" or ",". There are three outcomes: the
  // whole option was read, only its name was, or nothing was and the tokens start from the
  // beginning.
  if (!OptionOnOneLine(tok_.end(), option)) {
    Take();
    assignment.at = Offset(tok_.text);
    assignment.name = ParseOptionName();
    Expect('=', "\"=\" after the option name");
    assignment.value = ParseConstant();
    return assignment;
  }
  assignment.name = option.name;
  assignment.at = option.at;
  // `more` is 0 when the caller has no second ending. Without the test for it, a NUL after the
  // value would count as a match.
  if (option.end != nullptr && (*option.end == last || (more != 0 && *option.end == more))) {
    assignment.value = option.value;
    assignment.last_taken = *option.end == last;
    if (assignment.last_taken) {
      TakeFrom(option.end + 1, sink);
    } else {
      // Stops in front of the separator, so that "," becomes tok_ and ParseBracketOptions can see
      // it.
      TakeFrom(option.end);
    }
    return assignment;
  }
  // The name is good but the value needs tokens. In `option a = "x" "y";` the first literal is
  // followed by a quote instead of ";", so the value is read again from after the "=".
  TakeFrom(option.value_at);
  assignment.value = ParseConstant();
  return assignment;
}

void Parser::ParseOption(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Option);
  const Assignment option = ParseAssignment(';', 0, out);
  SetName(n, option.name);
  At(n).set_value(option.value);
  if (!option.last_taken) Expect(';', "\";\" after the option value", out);
}

bool Parser::OptionOnOneLine(const char* from, OptionOnLine& option) const {
  if (!MayShortcut()) return false;
  // Names joined by dots written without spaces, from `at`: where they end,
  // or null when no name starts there.
  const auto EndOfNames = [](const char* at) -> const char* {
    return IsIdentStart(*at) ? EndOfDottedName(EndOfName(at + 1)) : nullptr;
  };
  const char* begin = SkipSpaces(from);
  const char* end = begin;
  for (;;) {  // a part of the name
    if (*end == '(') {
      end = EndOfNames(end[1] == '.' ? end + 2 : end + 1);
      if (end == nullptr || *end != ')') return false;
      ++end;
    } else if (end = EndOfNames(end); end == nullptr) {
      return false;
    }
    if (*end != '.') break;
    ++end;
  }
  const char* equals = SkipSpaces(end);
  if (*equals != '=') return false;
  option.name = InSource(begin, end);
  option.at = Offset(begin);
  option.value_at = equals + 1;
  const char* value = SkipSpaces(equals + 1);
  const char* value_end = nullptr;
  if (*value == '"') {
    const char* q = EndOfPlainStringText(value + 1);
    if (*q == '"') value_end = q + 1;
  } else if (IsDigit(*value) || (*value == '-' && IsDigit(value[1]))) {
    const char* digits = *value == '-' ? value + 1 : value;
    std::uint64_t number = 0;
    const char* q = EndOfDigits(digits, number);
    if (IsPlainDecimal(digits, q)) value_end = q;
  } else {
    // Values that start with "{", "+" or a single quote, or "-" before a name, start no name, so
    // they come out null and go to ParseConstant.
    value_end = EndOfNames(value);
  }
  option.value = value_end != nullptr ? InSource(value, value_end) : Text{};
  option.end = value_end != nullptr ? SkipSpaces(value_end) : nullptr;
  return true;
}

void Parser::ParseBracketOptions(std::uint32_t owner) {
  for (;;) {  // at the "[" or the "," before an option
    const Assignment option = ParseAssignment(']', ',', {});
    // Only an owner that is still open may be given, as the new records are meant to lie inside
    // it.
    if (owner != kNone) {
      Record r(Kind::Option, option.at);
      r.set_value(option.value);
      file_.records_.push_back(r);
      SetName(static_cast<std::uint32_t>(file_.records_.size() - 1), option.name);
    }
    if (option.last_taken) return;
    // The "," stays the current token, since ParseAssignment starts from the token before a name.
    // A trailing comma thus fails for want of an option name.
    if (tok_.Is(',')) continue;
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
    // A name may follow the sign, for values such as "-inf"; which name it is goes unchecked.
    if (tok_.kind != Tok::Int && tok_.kind != Tok::Float && !tok_.IsName()) {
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
        if (!tok_.IsName()) Fail(tok_, "name part after \".\"");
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
    } else if (tok_.IsName()) {
      Take();
    } else {
      Fail(tok_, expected);
    }
    // The ":" may be left out only before a nested message: "a { b: 1 }" is accepted, "a 1" is
    // not.
    if (Accept(':')) {
      ParseAggregateValue();
    } else if (tok_.Is('{') || tok_.Is('<')) {
      ParseAggregate();
    } else {
      Fail(tok_, "\":\" or \"{\" after the field name");
    }
    // At most one separator, either kind, and it may be missing.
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
  // Only lists are counted here, as ParseAggregate counts its own level. Lists may be empty or
  // nested, but "[1,]" fails because a value must follow the comma.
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
  if (tok_.kind != Tok::String && !first.escaped()) {
    const char* from = first.text + 1;
    const char* to = first.end();
    // The last character is cut only if it is the matching quote. For a token that is just an
    // opening quote, `to` equals `from` and the text is empty.
    if (to > from && to[-1] == first.text[0]) --to;
    return InSource(from, to);
  }
  // Adjacent literals are decoded and joined, "foo" "bar" giving foobar. Keep then copies the
  // result, since `value` ends with this call.
  std::string value;
  AppendStringValue(value, first.view());
  while (tok_.kind == Tok::String) {
    AppendStringValue(value, tok_.view());
    Take();
  }
  // Names must stay text: escapes may not make NUL characters or bad UTF-8.
  if (!IsCleanText(value))
    Fail(first, "string whose escapes give UTF-8 text without NUL characters");
  return Keep(value);
}

}  // namespace schema
