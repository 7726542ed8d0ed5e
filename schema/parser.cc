// Token handling, comments, errors and the file-level statements.
#include "schema/parser.h"

#include <utility>

#include "schema/parse.h"
#include "schema/text.h"

namespace schema {

Parser::Parser(File& file) : file_(file), text_(file.source_.data()), lex_(file.source_) {
  // Room for the elements of a schema written as schemas usually are, so
  // that their arrays seldom grow: one element for every 32 bytes, one
  // comment line for every 64.
  file_.records_.reserve(file_.source_.size() / 32 + 16);
  file_.lines_.reserve(file_.source_.size() / 64 + 16);
}

void Parser::TakeComments(Sink sink) {
  const char* gap = tok_.gap;
  if (IsTrailing(tok_)) lex_.Next(tok_);
  for (; tok_.IsComment(); lex_.Next(tok_)) {
    if (sink.body() == nullptr) continue;
    AddComment(*sink.body(), tok_);
    if (tok_.kind != Tok::LineComment) continue;
    // Line comments on the lines right below join its run, the body's newest
    // element.
    const char* last = nullptr;
    if (const std::size_t more = lex_.NextLineComments(file_.lines_, last); more > 0) {
      Record& run = At(sink.body()->last);
      run.b += static_cast<std::uint32_t>(more);
      run.name = Offset(last);
      run_last_line_ = lex_.line();
    }
  }
  tok_.gap = gap;  // the end of the token before the comments
}

const Token& Parser::Peek(int k) {
  const Lexer::Mark here = lex_.Here();
  lex_.Quiet(true);
  for (int i = 0; i < k; ++i) {
    do {
      lex_.Next(peeked_);
    } while (peeked_.IsComment());
  }
  lex_.Quiet(false);
  lex_.Back(here);
  return peeked_;
}

void Parser::AddBlockLines(Record& run, const Token& comment, std::span<const char* const> breaks) {
  // The line feeds stay inside what is left when the marks are dropped.
  const char* from = comment.text;
  const char* to = comment.end();
  while (from < to && (*from == '/' || *from == '*')) ++from;
  while (to > from && (to[-1] == '/' || to[-1] == '*')) --to;
  for (const char* line_feed : breaks) {
    AddLine(run, std::string_view(from, static_cast<std::size_t>(line_feed - from)));
    from = line_feed + 1;
  }
  AddLine(run, std::string_view(from, static_cast<std::size_t>(to - from)));
}

void Parser::Fail(const Token& at, std::string_view expected) {
  std::string text = "<input>:";
  text += std::to_string(at.line);
  text += ':';
  text += std::to_string(Columns(lex_.begin()).At(at.text));
  text += ": found ";
  AppendQuoted(text, at.view());
  text += " but expected [";
  text += expected;
  text += ']';
  throw SyntaxError{std::move(text)};
}

Parser::Nest::Nest(Parser& p, const Token& at) : parser(p) {
  if (++parser.depth_ > kMaxDepth) parser.Fail(at, "fewer than 1000 nested levels");
}

void Parser::SetBigNumber(std::uint32_t index, std::int64_t number) {
  Record& r = At(index);
  r.add_flags(Record::kBigNumber);
  r.b = static_cast<std::uint32_t>(file_.numbers_.size());
  file_.numbers_.push_back(number);
}

void Parser::Drain() {
  Token t;
  do {
    lex_.Next(t);
  } while (t.kind != Tok::End);
}

void Parser::ParseFile() {
  Body out;
  Start(out);
  for (;;) {
    if (tok_.kind == Tok::End) return;
    if (tok_.Is(';')) {
      Take(out);
      continue;
    }
    switch (tok_.word()) {
      case Word::Message:
        ParseMessage(out);
        continue;
      case Word::Enum:
        ParseEnum(out);
        continue;
      case Word::Import:
        ParseImport(out);
        continue;
      case Word::Option:
        ParseOption(out);
        continue;
      case Word::Package:
        ParsePackage(out);
        continue;
      case Word::Syntax:
        ParseSyntax(out, Kind::Syntax);
        continue;
      case Word::Edition:
        ParseSyntax(out, Kind::Edition);
        continue;
      case Word::Service:
        ParseService(out);
        continue;
      case Word::Extend:
        ParseExtend(out);
        continue;
      case Word::Export:
      case Word::Local:
        if (!IsVisibility()) break;
        if (Peek(1).Is(Word::Message)) {
          ParseMessage(out);
        } else {
          ParseEnum(out);
        }
        continue;
      default:
        break;
    }
    Fail(tok_, ".proto element {comment|option|import|syntax|enum|service|package|message}");
  }
}

void Parser::ParseSyntax(Body& out, Kind kind) {
  const std::uint32_t n = Begin(out, kind);
  Take();
  Expect('=', kind == Kind::Syntax ? "\"=\" after syntax" : "\"=\" after edition");
  SetName(n, ParseStringValue(kind == Kind::Syntax ? "quoted syntax name, such as \"proto3\""
                                                   : "quoted edition, such as \"2023\""));
  Expect(';', "\";\" to end the statement", out);
}

void Parser::ParsePackage(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Package);
  Take();
  SetName(n, ParseDottedName("package name", "package name part after \".\""));
  Expect(';', "\";\" after the package name", out);
}

void Parser::ParseImport(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Import);
  Take();
  if (tok_.Is(Word::Public) || tok_.Is(Word::Weak) || tok_.Is(Word::Option)) {
    const Text modifier = InSource(tok_.text, tok_.end());
    At(n).a = modifier.offset;
    At(n).b = modifier.size;
    Take();
  }
  SetName(n, ParseStringValue("quoted import path"));
  Expect(';', "\";\" after the import path", out);
}

void Parser::ParseOption(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Option);
  Take();
  SetName(n, ParseOptionName());
  Expect('=', "\"=\" after the option name");
  const Text value = ParseConstant();
  At(n).a = value.offset;
  At(n).b = value.size;
  Expect(';', "\";\" after the option value", out);
}

ParseResult Parse(std::string_view source) { return Parse(Source(source)); }

ParseResult Parse(Source source) {
  auto file = std::make_unique<File>();
  file->source_ = std::move(source);
  Parser parser(*file);
  std::string syntax_error;
  try {
    parser.ParseFile();
  } catch (SyntaxError& e) {
    syntax_error = std::move(e.text);
    parser.Drain();
  }
  ParseResult result;
  if (parser.lexer().failed()) {
    result.error = parser.lexer().errors();
  } else if (!syntax_error.empty()) {
    result.error = std::move(syntax_error);
  } else {
    result.file = std::move(file);
  }
  return result;
}

}  // namespace schema
