// Token handling, comments, errors and the file-level statements.
#include "schema/parser.h"

#include <cstring>
#include <utility>

#include "schema/parse.h"
#include "schema/text.h"

namespace schema {

// Drives a parse from source text to a finished File or an error text, and holds the token,
// comment and error handling that the grammar rules share. ParseFile picks a rule by the first
// word of each statement; the rules read through tok_, with tokens looked at early waiting in
// ahead_, and append records to the File. The File must hold its source before a Parser is built,
// because the constructor takes a pointer into it.
Parser::Parser(File& file)
    : file_(file), text_(file.source_.data()), lex_(file.source_, file.lines_) {
  // Room for the elements of a schema written as schemas usually are, so
  // that their arrays seldom grow: one element for every 32 bytes, one
  // comment line for every 64.
  file_.records_.reserve(file_.source_.size() / 32 + 16);
  file_.lines_.reserve(file_.source_.size() / 64 + 16);
}

// Waiting tokens are counted down rather than erased from the front: with three read and two left,
// the next is at index 3 - 2 = 1. The array is cleared once the last is taken.
void Parser::StepAhead() {
  tok_ = ahead_[ahead_.size() - ahead_left_];
  if (--ahead_left_ == 0) ahead_.clear();
}

const Token& Parser::Peek(int k) {
  ahead_.reserve(4);  // a look one or two tokens on, a comment or two among them
  for (std::size_t i = ahead_.size() - ahead_left_;; ++i) {
    if (i == ahead_.size()) {
      lex_.Next(ahead_.emplace_back());
      ++ahead_left_;
    }
    if (!ahead_[i].IsComment() && --k == 0) return ahead_[i];
  }
}

void Parser::TakeComments(Sink sink) {
  // Only the first comment is tested, and a trailing block comment is dropped whole, even when it
  // spans several lines.
  if (IsTrailing(tok_)) {
    // Of line comments, only the first is on the line of the ";"; those
    // below it are filed.
    const Token::CommentLines lines = tok_.comment_lines();
    if (tok_.kind == Tok::LineComments && lines.count > 1 && sink.body() != nullptr) {
      const char* second = file_.lines_[lines.first + 1].data();
      while (second[-1] == '/') --second;  // back to its "//"
      AddComment(*sink.body(),
                 {Offset(second), tok_.line + 1, lines.count - 1, lines.first + 1, false});
    }
    Step();
  }
  for (; tok_.IsComment(); Step()) {
    if (sink.body() == nullptr) continue;
    const Token::CommentLines lines = tok_.comment_lines();
    AddComment(*sink.body(), {Offset(tok_.text), tok_.line, lines.count, lines.first,
                              tok_.kind == Tok::BlockComment});
  }
}

// A run names its lines by a first index and a count, so they must lie side by side. With eight
// lines stored, a run at 4 and 5 joined by a comment at 7 is copied to 8, 9 and 10.
void Parser::JoinApart(Record& run, const Comment& comment) {
  // The run's lines and the comment's are copied to the end, together.
  Array<std::string_view>& all = file_.lines_;
  const auto first = static_cast<std::uint32_t>(all.size());
  for (std::uint32_t i = 0; i < run.comment_lines(); ++i) {
    const std::string_view line = all[run.first_comment_line() + i];
    all.push_back(line);
  }
  for (std::uint32_t i = 0; i < comment.lines; ++i) {
    const std::string_view line = all[comment.first + i];
    all.push_back(line);
  }
  run.set_comment_lines(first, run.comment_lines() + comment.lines);
  if (comment.block) run.add(Record::kBlockStyle);
  run_last_line_ = comment.line + comment.lines - 1;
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

// When this throws, the destructor does not run and depth_ keeps the extra level; that has no
// effect, as the error ends the parse.
Parser::Nest::Nest(Parser& p, const Token& at) : parser(p) {
  if (++parser.depth_ > kMaxDepth) parser.Fail(at, "fewer than 1000 nested levels");
}

// The record keeps the number's place in numbers_, so the size is read before the number is added.
// An enum value of 3000000000 comes here, being beyond 32 signed bits.
void Parser::SetBigNumber(std::uint32_t index, std::int64_t number) {
  At(index).set_number_index(static_cast<std::uint32_t>(file_.numbers_.size()));
  file_.numbers_.push_back(number);
}

// Reads straight from the tokenizer, past tok_ and ahead_; tokens waiting there have already been
// through it.
void Parser::Drain() {
  Token t;
  do {
    lex_.Next(t);
  } while (t.kind != Tok::End);
}

void Parser::ParseFile() {
  Body out;
  Take(out);
  for (;;) {
    if (tok_.kind == Tok::End) return;
    if (tok_.Is(';')) {
      Take(out);
      continue;
    }
    switch (tok_.word) {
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
        if (!ParseWithVisibility(out)) break;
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
    At(n).set_value(InSource(tok_.text, tok_.end()));
    Take();
  }
  SetName(n, ParseStringValue("quoted import path"));
  Expect(';', "\";\" after the import path", out);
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
    // The rest is read even after a syntax error, because a lexical error further on replaces the
    // syntax error in the result.
    parser.Drain();
  }
  ParseResult result;
  if (parser.lexer().failed()) {
    result.error = parser.lexer().errors();
    result.encoding = GuessEncoding(file->source_.view());
  } else if (!syntax_error.empty()) {
    result.error = std::move(syntax_error);
  } else {
    // Moving the pointer leaves the File itself where it is, so the parser's reference to it stays
    // valid until the return.
    result.file = std::move(file);
  }
  return result;
}

}  // namespace schema
