// Declarations: messages, extend blocks, fields, groups, oneofs, enums and
// services.
#include <utility>

#include "schema/parser.h"

namespace schema {
namespace {

constexpr std::string_view kMessageElement =
    "message element {comment|option|field|message|enum|oneof|map|group|reserved|extensions|"
    "extend} or \"}\"";

bool IsLabel(const Token& t) { return t.Is("optional") || t.Is("required") || t.Is("repeated"); }

}  // namespace

bool Parser::IsFieldAhead() {
  // "message foo = 1;" declares a field whose type is called "message".
  return Peek<1>().kind == Tok::Ident && Peek<2>().Is('=');
}

void Parser::ParseMessage(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::Message, &first);
  if (!first.Is("message")) Next();  // after "export" or "local"
  Nest nest(*this, first);
  Body body;
  sink_ = &body;
  SetName(n, InSource(ExpectIdent("message name").text));
  ParseMessageBody(body);
  CloseContainer(n);
}

void Parser::ParseExtend(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::Extend, &first);
  Nest nest(*this, first);
  Body body;
  sink_ = &body;
  SetName(n, ParseTypeName("name of the message to extend"));
  ParseMessageBody(body);
  CloseContainer(n);
}

template <class Element>
void Parser::ParseBlock(Body& body, std::string_view expected, Element element) {
  for (;;) {
    sink_ = &body;
    const Token t = Peek();
    if (t.Is('}')) {
      Next();
      return;
    }
    if (t.Is(';')) {
      Next();
    } else if (!element(t)) {
      Fail(t, expected);
    }
  }
}

void Parser::ParseMessageBody(Body& body) {
  Expect('{', "\"{\" to open the body");
  ParseBlock(body, kMessageElement, [&](const Token&) { return ParseMessageElement(body); });
}

bool Parser::ParseMessageElement(Body& out) {
  const Token t = Peek();
  if (t.Is('.')) {
    ParseField(out);
    return true;
  }
  if (t.kind != Tok::Ident) return false;
  const std::string_view w = t.text;
  if (w == "option") {
    ParseOption(out);
    return true;
  }
  if (!IsFieldAhead()) {
    if (w == "message" || (IsVisibility() && Peek<1>().Is("message"))) {
      ParseMessage(out);
      return true;
    }
    if (w == "enum" || IsVisibility()) {
      ParseEnum(out);
      return true;
    }
    if (w == "oneof") {
      ParseOneof(out);
      return true;
    }
    if (w == "reserved") {
      ParseReserved(out);
      return true;
    }
    if (w == "extensions") {
      ParseExtensions(out);
      return true;
    }
    if (w == "extend") {
      ParseExtend(out);
      return true;
    }
  }
  if (w == "map" && Peek<1>().Is('<')) {
    ParseMapField(out);
    return true;
  }
  ParseField(out);
  return true;
}

void Parser::ParseField(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::Field, &first);
  Token type = IsLabel(first) ? Next() : first;
  if (type.Is("group") && Peek().kind == Tok::Ident && Peek<1>().Is('=')) {
    ParseGroupRest(n, type);
    return;
  }
  if (type.kind != Tok::Ident && !type.Is('.')) Fail(type, "field type");
  Pieces pieces;
  AddTypeName(pieces, &type, "type name part after \".\"");
  At(n).a = TypeId(Finish(pieces));
  SetName(n, InSource(ExpectIdent("field name").text));
  Expect('=', "\"=\" after the field name");
  SetNumber(n, ParseInteger(false, "field number"));
  if (Peek().Is('[')) ParseBracketOptions(kNone);
  Expect(';', "\";\" after the field");
}

void Parser::ParseGroupRest(std::uint32_t node, const Token& keyword) {
  At(node).set_kind(Kind::Group);
  SetName(node, InSource(ExpectIdent("group name").text));
  Expect('=', "\"=\" after the group name");
  SetNumber(node, ParseInteger(false, "field number"));
  if (Peek().Is('[')) ParseBracketOptions(kNone);
  if (Peek().Is(';')) {  // "group g = 1;": a field of a type named "group"
    Next();
    At(node).set_kind(Kind::Field);
    At(node).a = TypeId(InSource(keyword.text));
    return;
  }
  Nest nest(*this, keyword);
  Body body;
  ParseMessageBody(body);
  CloseContainer(node);
}

void Parser::ParseMapField(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::MapField, &first);
  Pieces pieces;
  pieces.Add(first.text);
  pieces.Add(Expect('<', "\"<\" after map").text);
  AddTypeName(pieces, nullptr, "map key type");
  pieces.Add(Expect(',', "\",\" after the map key type").text);
  AddTypeName(pieces, nullptr, "map value type");
  pieces.Add(Expect('>', "\">\" after the map value type").text);
  At(n).a = TypeId(Finish(pieces));
  SetName(n, InSource(ExpectIdent("field name").text));
  Expect('=', "\"=\" after the field name");
  SetNumber(n, ParseInteger(false, "field number"));
  if (Peek().Is('[')) ParseBracketOptions(kNone);
  Expect(';', "\";\" after the field");
}

void Parser::ParseOneof(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::Oneof, &first);
  Nest nest(*this, first);
  Body body;
  sink_ = &body;
  SetName(n, InSource(ExpectIdent("oneof name").text));
  Expect('{', "\"{\" to open the oneof body");
  ParseBlock(body, "oneof element {comment|option|field|group} or \"}\"", [&](const Token& t) {
    if (t.Is("option")) {
      ParseOption(body);
    } else if (t.kind == Tok::Ident || t.Is('.')) {
      ParseField(body);
    } else {
      return false;
    }
    return true;
  });
  CloseContainer(n);
}

void Parser::ParseEnum(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::Enum, &first);
  if (!first.Is("enum")) Next();  // after "export" or "local"
  Nest nest(*this, first);
  Body body;
  sink_ = &body;
  SetName(n, InSource(ExpectIdent("enum name").text));
  Expect('{', "\"{\" to open the enum body");
  ParseBlock(body, "enum element {comment|option|reserved|enum value} or \"}\"", [&](const Token& t) {
    if (t.Is("option") && !Peek<1>().Is('=')) {
      ParseOption(body);
    } else if (t.Is("reserved") && !Peek<1>().Is('=')) {
      ParseReserved(body);
    } else if (t.kind == Tok::Ident) {
      ParseEnumValue(body);
    } else {
      return false;
    }
    return true;
  });
  CloseContainer(n);
}

void Parser::ParseEnumValue(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::EnumValue, &first);
  SetName(n, ParseDottedName(first, "enum value name part after \".\""));
  Expect('=', "\"=\" after the enum value name");
  SetNumber(n, ParseInteger(true, "enum value number (an integer)"));
  if (Peek().Is('[')) ParseBracketOptions(n);
  CloseContainer(n);
  Expect(';', "\";\" after the enum value");
}

void Parser::ParseReserved(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Reserved);
  ParseRanges(n, true);
  Expect(';', "\",\" or \";\" in the reserved list");
}

void Parser::ParseExtensions(Body& out) {
  const std::uint32_t n = Begin(out, Kind::ExtensionRange);
  ParseRanges(n, false);
  if (Peek().Is('[')) ParseBracketOptions(kNone);
  Expect(';', "\",\" or \";\" in the extension ranges");
}

void Parser::ParseRanges(std::uint32_t node, bool names) {
  Token first = Peek();
  for (;;) {
    const Token t = Peek();
    if (names && t.kind == Tok::String) {
      ParseStringValue("reserved name");
    } else if (names && t.kind == Tok::Ident) {
      Next();
    } else {
      ParseInteger(true, names ? "field number, range or name" : "field number or range");
      if (Peek().Is("to")) {
        Next();
        if (Peek().Is("max")) {
          Next();
        } else {
          ParseInteger(true, "end of the range (a number or max)");
        }
      }
    }
    if (!Accept(',')) break;
  }
  SetName(node, SpanFrom(first));
}

void Parser::ParseService(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::Service, &first);
  Nest nest(*this, first);
  Body body;
  sink_ = &body;
  SetName(n, InSource(ExpectIdent("service name").text));
  Expect('{', "\"{\" to open the service body");
  ParseBlock(body, "service element {comment|option|rpc} or \"}\"", [&](const Token& t) {
    if (t.Is("option")) {
      ParseOption(body);
    } else if (t.Is("rpc")) {
      ParseRpc(body);
    } else {
      return false;
    }
    return true;
  });
  CloseContainer(n);
}

void Parser::ParseRpc(Body& out) {
  Token first;
  const std::uint32_t n = Begin(out, Kind::Rpc, &first);
  Nest nest(*this, first);
  Body body;
  sink_ = &body;
  SetName(n, InSource(ExpectIdent("rpc name").text));
  Token open = Expect('(', "\"(\" before the request type");
  for (int side = 0; side < 2; ++side) {
    if (side == 1) {
      Expect('(', "\"(\" before the response type");
    }
    if (Peek().Is("stream") && (Peek<1>().kind == Tok::Ident || Peek<1>().Is('.'))) Next();
    ParseTypeName(side == 0 ? "request type" : "response type");
    Expect(')', "\")\" after the type");
    if (side == 0) {
      if (!Peek().Is("returns")) Fail(Peek(), "\"returns\"");
      Next();
    }
  }
  {
    // The signature is one of the file's type texts, kept as written.
    At(n).b = static_cast<std::uint32_t>(file_.types_.size());
    file_.types_.push_back(file_.View(SpanFrom(open)));
  }
  if (Peek().Is('{')) {
    Next();
    ParseBlock(body, "rpc element {comment|option} or \"}\"", [&](const Token& t) {
      if (!t.Is("option")) return false;
      ParseOption(body);
      return true;
    });
  } else {
    Expect(';', "\";\" or \"{\" after the rpc");
  }
  CloseContainer(n);
}

}  // namespace schema
