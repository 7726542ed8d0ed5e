// Declarations: messages, extend blocks, fields, groups, oneofs, enums and
// services.
#include <limits>
#include <utility>

#include "schema/parser.h"

namespace schema {
namespace {

// Reads the declarations of a schema, from messages to single enum values, into the file's flat
// list of records. A statement's rule appends its record with Begin before taking tokens, so
// whatever a container holds lands after it, and CloseContainer marks where that stretch ends.
// Fields and enum values first try a scan of the raw text, which takes a known amount or nothing,
// and the token rules read whatever it left.
constexpr std::string_view kMessageElement =
    "message element {comment|option|field|message|enum|oneof|map|group|reserved|extensions|"
    "extend} or \"}\"";

bool IsLabel(const Token& t) {
  return t.Is(Word::Optional) || t.Is(Word::Required) || t.Is(Word::Repeated);
}

}  // namespace

// The record starts at "export" or "local" when one stands there, as Begin runs before that word
// is taken. A comment between "message" and "{" becomes an element of the message itself.
void Parser::ParseMessage(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Message);
  ++file_.messages_;
  Nest nest(*this, tok_);
  Body body;
  if (!tok_.Is(Word::Message)) Take();  // "export" or "local"
  Take(body);
  SetName(n, TakeIdent("message name", body));
  ParseMessageBody(n, body, out);
}

void Parser::ParseExtend(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Extend);
  ++file_.messages_;
  Nest nest(*this, tok_);
  Body body;
  Take(body);
  SetName(n, ParseTypeName("name of the message to extend", body));
  ParseMessageBody(n, body, out);
}

template <class Element>
void Parser::ParseBlock(std::uint32_t node, Body& body, Body& out, std::string_view expected,
                        Element element) {
  for (;;) {
    if (tok_.Is('}')) {
      // The end is marked before the "}" is passed: Take(out) may append a record for a comment
      // that follows, and that one belongs to the enclosing body.
      CloseContainer(node);
      Take(out);
      return;
    }
    if (tok_.Is(';')) {
      Take(body);
    } else if (!element()) {
      // The end of the input arrives here as well, since no element starts with it, so an unclosed
      // body is a syntax error.
      Fail(tok_, expected);
    }
  }
}

void Parser::ParseMessageBody(std::uint32_t node, Body& body, Body& out) {
  Expect('{', "\"{\" to open the body", body);
  ParseBlock(node, body, out, kMessageElement, [&] {
    // Most elements are fields whose type is not one of the grammar's words.
    if (tok_.IsPlainName()) {
      ParseField(body);
      return true;
    }
    return ParseMessageElement(body);
  });
}

// Gives false only when the token is neither a name nor a dot. Words are told apart by looking
// ahead without taking anything, so ParseField still finds the word at hand as its type.
bool Parser::ParseMessageElement(Body& out) {
  if (tok_.Is('.')) {
    ParseField(out);
    return true;
  }
  if (!tok_.IsName()) return false;
  // A word that starts a declaration may also be a field's type:
  // "message foo = 1;" declares a field whose type is called "message".
  switch (tok_.word) {
    case Word::Option:
      ParseOption(out);
      return true;
    case Word::Message:
      if (IsFieldAhead()) break;
      ParseMessage(out);
      return true;
    case Word::Enum:
      if (IsFieldAhead()) break;
      ParseEnum(out);
      return true;
    case Word::Export:
    case Word::Local:
      // ParseWithVisibility has parsed the whole declaration when it gives true and has taken
      // nothing when it gives false, so "export.Foo bar = 1;" goes on as a field of type
      // "export.Foo".
      if (IsFieldAhead() || !ParseWithVisibility(out)) break;
      return true;
    case Word::Oneof:
      if (IsFieldAhead()) break;
      ParseOneof(out);
      return true;
    case Word::Reserved:
      if (IsFieldAhead()) break;
      ParseReserved(out);
      return true;
    case Word::Extensions:
      if (IsFieldAhead()) break;
      ParseExtensions(out);
      return true;
    case Word::Extend:
      if (IsFieldAhead()) break;
      ParseExtend(out);
      return true;
    case Word::Map:
      if (!IsNext('<')) break;
      ParseMapField(out);
      return true;
    default:
      break;
  }
  ParseField(out);
  return true;
}

inline Parser::Taken Parser::TakeNumberOnOneLine(const char* end, Body& out, std::uint32_t close) {
  const char* semicolon = SkipSpaces(end);
  if (*semicolon == ';') {
    // An enum value can hold elements, so it is closed before comments after the ";" add records;
    // a field passes kNone.
    if (close != kNone) CloseContainer(close);
    TakeFrom(semicolon + 1, out);
    return Taken::kStatement;
  }
  TakeFrom(end);
  return Taken::kNumber;
}

// The shortcut takes the tokens that ParseTypeName, TakeIdent, Expect('=')
// and ParseInteger would, and only when each is one token written without
// spaces inside it.
inline Parser::Taken Parser::FieldOnOneLine(std::uint32_t field, Body& out) {
  // Tokens that Peek read have already moved the tokenizer past this text, so the scan could not
  // hand it back at the right place.
  if (!MayShortcut() || !tok_.IsName()) return Taken::kNothing;
  const char* type_end = EndOfDottedName(tok_.end());
  if (!IsSpace(*type_end)) return Taken::kNothing;
  const char* name = SkipSpaces(type_end + 1);
  if (!IsIdentStart(*name)) return Taken::kNothing;
  const char* name_end = EndOfName(name + 1);
  std::int64_t number = 0;
  const char* end = NumberOnOneLine(name_end, false, number);
  if (end == nullptr) return Taken::kNothing;
  // The record is first written here, so the returns above leave it and the tokens as they were.
  // For "foo.Bar baz = 12;" the type is "foo.Bar", the name "baz" and the number 12, and the ";"
  // is taken too.
  SetField(field, InSource(tok_.text, type_end), number);
  SetName(field, InSource(name, name_end));
  return TakeNumberOnOneLine(end, out);
}

void Parser::ParseField(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Field);
  if (!tok_.IsPlainName()) {  // most fields start with their type, a plain name
    if (IsLabel(tok_)) {
      if (tok_.Is(Word::Repeated)) At(n).add(Record::kRepeated);
      Take();
    }
    if (tok_.Is(Word::Group) && Peek(1).IsName() && Peek(2).Is('=')) {
      ParseGroupRest(n, out);
      return;
    }
  }
  const Taken taken = FieldOnOneLine(n, out);
  if (taken == Taken::kStatement) return;
  if (taken == Taken::kNothing) {
    if (!tok_.IsName() && !tok_.Is('.')) Fail(tok_, "field type");
    const Text type = ParseTypeName("type name part after \".\"");
    const Text name = TakeIdent("field name");
    Expect('=', "\"=\" after the field name");
    SetField(n, type, ParseInteger(false, "field number"));
    SetName(n, name);
  }
  // The options are read for their syntax but, with kNone, are not kept as elements of the field.
  if (tok_.Is('[')) ParseBracketOptions(kNone);
  Expect(';', "\";\" after the field", out);
}

void Parser::ParseGroupRest(std::uint32_t node, Body& out) {
  const Token keyword = tok_;
  At(node).set_kind(Kind::Group);
  Take();
  SetName(node, TakeIdent("group name"));
  Expect('=', "\"=\" after the group name");
  const std::int64_t number = ParseInteger(false, "field number");
  if (tok_.Is('[')) ParseBracketOptions(kNone);
  if (tok_.Is(';')) {  // "group g = 1;": a field of a type named "group"
    At(node).set_kind(Kind::Field);
    SetField(node, InSource(keyword.text, keyword.end()), number);
    Take(out);
    return;
  }
  // SetField stores a type along with the number, so the number waits until the ";" test has told
  // a field from a group.
  SetNumber(node, number);
  Nest nest(*this, keyword);
  Body body;
  ParseMessageBody(node, body, out);
}

// The type is gathered as one text from "map" to ">". "map<string,Foo>" stays a view of the
// source, whereas "map<string, Foo>" has a gap after the comma and is rebuilt as
// "map<string,Foo>".
void Parser::ParseMapField(Body& out) {
  const std::uint32_t n = Begin(out, Kind::MapField);
  Pieces pieces;
  TakeInto(pieces);
  ExpectInto(pieces, '<', "\"<\" after map");
  AddTypeName(pieces, "map key type");
  ExpectInto(pieces, ',', "\",\" after the map key type");
  AddTypeName(pieces, "map value type");
  ExpectInto(pieces, '>', "\">\" after the map value type");
  // The "<" stops the search for a type's end: the type is kept as a view.
  Text type = Finish(pieces);
  if (!type.IsRebuilt()) type = KeepView(file_.View(type));
  SetName(n, TakeIdent("field name"));
  Expect('=', "\"=\" after the field name");
  SetField(n, type, ParseInteger(false, "field number"));
  if (tok_.Is('[')) ParseBracketOptions(kNone);
  Expect(';', "\";\" after the field", out);
}

void Parser::ParseOneof(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Oneof);
  Nest nest(*this, tok_);
  Body body;
  Take(body);
  SetName(n, TakeIdent("oneof name", body));
  Expect('{', "\"{\" to open the oneof body", body);
  ParseBlock(n, body, out, "oneof element {comment|option|field|group} or \"}\"", [&] {
    // Option is the one word that starts a declaration here, so other words go to ParseField
    // without a look ahead: "message foo = 1;" is a field of type "message".
    if (tok_.Is(Word::Option)) {
      ParseOption(body);
    } else if (tok_.IsName() || tok_.Is('.')) {
      ParseField(body);
    } else {
      return false;
    }
    return true;
  });
}

void Parser::ParseEnum(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Enum);
  ++file_.enums_;
  Nest nest(*this, tok_);
  Body body;
  if (!tok_.Is(Word::Enum)) Take();  // "export" or "local"
  Take(body);
  SetName(n, TakeIdent("enum name", body));
  Expect('{', "\"{\" to open the enum body", body);
  ParseBlock(n, body, out, "enum element {comment|option|reserved|enum value} or \"}\"", [&] {
    if (tok_.IsPlainName()) {  // most elements are values named as no word is
      ParseEnumValue(body);
    } else if (tok_.Is(Word::Option) && !IsNext('=')) {
      // Reached only when no "=" follows: "option = 1;" declares a value named "option" and falls
      // through to the last name branch, as "reserved = 2;" does.
      ParseOption(body);
    } else if (tok_.Is(Word::Reserved) && !IsNext('=')) {
      ParseReserved(body);
    } else if (tok_.IsName()) {
      ParseEnumValue(body);
    } else {
      return false;
    }
    return true;
  });
}

// The shortcut takes the tokens that ParseDottedName, Expect('=') and
// ParseInteger would when the name is one token.
inline Parser::Taken Parser::EnumValueOnOneLine(std::uint32_t value, Body& out) {
  // Relies on ParseEnum having seen a name at hand. A dotted name is left to the rules, since "a.b
  // = 1" has a dot where the "=" is looked for.
  if (!MayShortcut()) return Taken::kNothing;
  std::int64_t number = 0;
  const char* end = NumberOnOneLine(tok_.end(), true, number);
  if (end == nullptr) return Taken::kNothing;
  SetName(value, InSource(tok_.text, tok_.end()));
  SetNumber(value, number);
  return TakeNumberOnOneLine(end, out, value);
}

void Parser::ParseEnumValue(Body& out) {
  const std::uint32_t n = Begin(out, Kind::EnumValue);
  const Taken taken = EnumValueOnOneLine(n, out);
  if (taken == Taken::kStatement) return;
  if (taken == Taken::kNothing) {
    SetName(n, ParseDottedName("enum value name", "enum value name part after \".\""));
    Expect('=', "\"=\" after the enum value name");
    SetNumber(n, ParseInteger(true, "enum value number (an integer)"));
  }
  // Unlike a field's options, these are kept as elements of the value, so it is closed after them.
  if (tok_.Is('[')) ParseBracketOptions(n);
  CloseContainer(n);
  Expect(';', "\";\" after the enum value", out);
}

void Parser::ParseReserved(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Reserved);
  Take();
  ParseRanges(n, true);
  Expect(';', "\",\" or \";\" in the reserved list", out);
}

void Parser::ParseExtensions(Body& out) {
  const std::uint32_t n = Begin(out, Kind::ExtensionRange);
  Take();
  ParseRanges(n, false);
  if (tok_.Is('[')) ParseBracketOptions(kNone);
  Expect(';', "\",\" or \";\" in the extension ranges", out);
}

// The parsed values are dropped and the record's name becomes the list as written: "2, 9 to max"
// for "reserved 2, 9 to max;".
void Parser::ParseRanges(std::uint32_t node, bool names) {
  const char* from = tok_.text;
  for (;;) {
    if (names && tok_.kind == Tok::String) {
      ParseStringValue("reserved name");
    } else if (names && tok_.IsName()) {
      Take();
    } else {
      ParseInteger(true, names ? "field number, range or name" : "field number or range");
      if (tok_.Is(Word::To)) {
        Take();
        if (tok_.Is(Word::Max)) {
          Take();
        } else {
          ParseInteger(true, "end of the range (a number or max)");
        }
      }
    }
    if (!Accept(',')) break;
  }
  // tok_ is now the token after the list, and its gap starts where the last entry ended, so white
  // space before the ";" is left out.
  SetName(node, SpanFrom(from));
}

void Parser::ParseService(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Service);
  Nest nest(*this, tok_);
  Body body;
  Take(body);
  SetName(n, TakeIdent("service name", body));
  Expect('{', "\"{\" to open the service body", body);
  ParseBlock(n, body, out, "service element {comment|option|rpc} or \"}\"", [&] {
    if (tok_.Is(Word::Option)) {
      ParseOption(body);
    } else if (tok_.Is(Word::Rpc)) {
      ParseRpc(body);
    } else {
      return false;
    }
    return true;
  });
}

void Parser::ParseRpc(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Rpc);
  Nest nest(*this, tok_);
  Body body;
  Take(body);
  SetName(n, TakeIdent("rpc name", body));
  // Remembered before the "(" is taken, because the signature runs from here to the ")" of the
  // response type, as in "(Req) returns (stream Res)".
  const char* open = tok_.text;
  Expect('(', "\"(\" before the request type", body);
  for (int side = 0; side < 2; ++side) {
    if (side == 1) Expect('(', "\"(\" before the response type", body);
    // "stream" is a prefix only when a name or a dot follows; in "(stream)" it is the type itself.
    if (tok_.Is(Word::Stream) && (Peek(1).IsName() || Peek(1).Is('.'))) Take(body);
    ParseTypeName(side == 0 ? "request type" : "response type", body);
    Expect(')', "\")\" after the type", body);
    if (side == 0) {
      if (!tok_.Is(Word::Returns)) Fail(tok_, "\"returns\"");
      Take(body);
    }
  }
  // The signature is kept as written.
  At(n).set_signature(KeepView(file_.View(SpanFrom(open))).offset);
  if (tok_.Is('{')) {
    Take(body);
    ParseBlock(n, body, out, "rpc element {comment|option} or \"}\"", [&] {
      if (!tok_.Is(Word::Option)) return false;
      ParseOption(body);
      return true;
    });
    return;
  }
  // An rpc without a body is closed too, since comments inside its header may have been filed in
  // `body` as its elements.
  if (!tok_.Is(';')) Fail(tok_, "\";\" or \"{\" after the rpc");
  CloseContainer(n);
  Take(out);
}

}  // namespace schema
