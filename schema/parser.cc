// Token handling, comments, errors and the file-level statements.
#include "schema/parser.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "schema/parse.h"
#include "schema/text.h"

namespace schema {

Parser::Parser(File& file) : file_(file), lex_(file.source) {}

void Parser::Fill() {
  // Several tokens are read in one go; the slots of the last kKept tokens
  // taken are left alone, so references to them stay good a little longer.
  std::uint32_t comments = 0;
  while (looked_ < kLook - kKept) {
    const int slot = (head_ + looked_) & (kLook - 1);
    Token& t = look_[slot];
    lex_.Next(t);
    if (t.IsComment()) {
      comments_.push_back(t);
      ++comments;
      continue;
    }
    comments_before_[slot] = comments;
    comments = 0;
    ++looked_;
    if (t.kind == Tok::End) return;
  }
}

void Parser::FileComments(std::uint32_t count) {
  for (; count > 0; --count) {
    const Token& comment = comments_[comments_head_++];
    // A comment right after a statement's ";" on the same line belongs to
    // that statement, so it neither stands alone nor leads the next one.
    const bool trailing = after_semicolon_ && previous_end_line_ == comment.line;
    after_semicolon_ = false;
    previous_end_line_ = comment.end_line;
    if (!trailing && sink_ != nullptr) AddComment(*sink_, comment);
  }
  if (comments_head_ == comments_.size()) {
    comments_.clear();
    comments_head_ = 0;
  } else if (comments_head_ >= 4096) {
    // Comments are read ahead of their filing: the filed ones are dropped
    // now and then, so the list stays short.
    comments_.erase(comments_.begin(), comments_.begin() + static_cast<std::ptrdiff_t>(comments_head_));
    comments_head_ = 0;
  }
}

void Parser::AddComment(Elements& out, const Token& comment) {
  const bool block = comment.kind == Tok::BlockComment;
  // A comment joins a run of line comments that reaches the line above it.
  Node* run = nullptr;
  if (!out.empty()) {
    Node& back = out.back();
    if (back.kind == Kind::Comment && !back.block_style && !back.comment.empty() &&
        back.line < comment.line && back.last_line + 1 >= comment.line) {
      run = &back;
    }
  }
  if (run == nullptr) {
    run = &out.emplace_back();
    run->kind = Kind::Comment;
    run->has_comment = true;
    run->line = comment.line;
    run->column = comment.column;
  }
  run->last_line = comment.end_line;
  run->block_style = run->block_style || block;

  // The comment marks are dropped: "/" at the start of a line comment, "/"
  // and "*" at both ends of a block comment.
  const char* from = comment.text.data();
  const char* to = from + comment.text.size();
  if (!block) {
    while (from < to && *from == '/') ++from;
    AddLine(*run, std::string_view(from, static_cast<std::size_t>(to - from)));
    return;
  }
  while (from < to && (*from == '/' || *from == '*')) ++from;
  while (to > from && (to[-1] == '/' || to[-1] == '*')) --to;
  std::string_view text(from, static_cast<std::size_t>(to - from));
  for (;;) {
    std::size_t nl = text.find('\n');
    AddLine(*run, text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

void Parser::AddLine(Node& run, std::string_view line) {
  const std::size_t n = run.comment.size();
  const std::string_view* begin = run.comment.data();
  // Only the newest run grows, so its lines are usually the last ones stored
  // and the new line goes right after them; otherwise they move to the end,
  // to a new block of storage when the current one is full.
  const bool last = n > 0 && begin == newest_ && begin + n == lines_ + lines_used_;
  if (!last || lines_used_ == lines_room_) {
    if (lines_room_ - lines_used_ < n + 1) {
      lines_room_ = std::max<std::size_t>(256, 2 * (n + 1));
      lines_ = file_.lines.emplace_back(std::make_unique<std::string_view[]>(lines_room_)).get();
      lines_used_ = 0;
    }
    std::string_view* to = lines_ + lines_used_;
    std::copy(begin, begin + n, to);
    lines_used_ += n;
    begin = newest_ = to;
  }
  lines_[lines_used_++] = line;
  run.comment = std::span<const std::string_view>(begin, n + 1);
}

void Parser::Fail(const Token& at, std::string_view expected) {
  std::string text = "<input>:";
  text += std::to_string(at.line);
  text += ':';
  text += std::to_string(at.column);
  text += ": found ";
  AppendQuoted(text, at.text);
  text += " but expected [";
  text += expected;
  text += ']';
  throw SyntaxError{std::move(text)};
}

Parser::Nest::Nest(Parser& p, const Token& at) : parser(p) {
  if (++parser.depth_ > kMaxDepth) parser.Fail(at, "fewer than 1000 nested levels");
}

Node& Parser::Begin(Elements& out, Kind kind, Token* first_token) {
  const Token first = Next();
  if (first_token != nullptr) *first_token = first;
  sink_ = nullptr;
  // The comment run just before a declaration leads it when the run reaches
  // the line directly above the declaration's first line; the run's place
  // then becomes the declaration's.
  Node* node = nullptr;
  if (!out.empty()) {
    Node& back = out.back();
    if (back.kind == Kind::Comment && !back.comment.empty() && back.line < first.line &&
        back.last_line + 1 >= first.line) {
      node = &back;
      node->block_style = false;
      node->last_line = 0;
    }
  }
  if (node == nullptr) node = &out.emplace_back();
  node->kind = kind;
  node->line = first.line;
  node->column = first.column;
  return *node;
}

Parser::Elements& Parser::Body() {
  while (bodies_.size() <= static_cast<std::size_t>(depth_)) bodies_.emplace_back();
  Elements& body = bodies_[static_cast<std::size_t>(depth_)];
  body.clear();
  if (body.capacity() == 0) body.reserve(32);  // bodies are seldom longer
  return body;
}

Parser::Elements Parser::Settle(Elements& body) {
  Elements out(std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
  body.clear();
  return out;
}

void Parser::Drain() {
  sink_ = nullptr;
  Token t;
  do {
    lex_.Next(t);
  } while (t.kind != Tok::End);
}

bool Parser::IsVisibility() {
  const Token& t = Peek();
  if (!t.Is("export") && !t.Is("local")) return false;
  const Token& next = Peek(1);
  return next.Is("message") || next.Is("enum");
}

void Parser::ParseFile() {
  Elements& out = Body();
  for (;;) {
    sink_ = &out;
    const Token& t = Peek();
    if (t.kind == Tok::End) {
      Next();  // files the comments before the end
      file_.elements = std::move(out);  // no copy: the file's list is not reused
      return;
    }
    if (t.Is(';')) {
      Next();
      continue;
    }
    if (t.kind == Tok::Ident) {
      const std::string_view w = t.text;
      if (w == "message") {
        ParseMessage(out);
        continue;
      }
      if (w == "enum") {
        ParseEnum(out);
        continue;
      }
      if (w == "import") {
        ParseImport(out);
        continue;
      }
      if (w == "option") {
        ParseOption(out);
        continue;
      }
      if (w == "package") {
        ParsePackage(out);
        continue;
      }
      if (w == "syntax") {
        ParseSyntax(out, Kind::Syntax);
        continue;
      }
      if (w == "edition") {
        ParseSyntax(out, Kind::Edition);
        continue;
      }
      if (w == "service") {
        ParseService(out);
        continue;
      }
      if (w == "extend") {
        ParseExtend(out);
        continue;
      }
      if (IsVisibility()) {
        if (Peek(1).Is("message")) {
          ParseMessage(out);
        } else {
          ParseEnum(out);
        }
        continue;
      }
    }
    Fail(t, ".proto element {comment|option|import|syntax|enum|service|package|message}");
  }
}

void Parser::ParseSyntax(Elements& out, Kind kind) {
  Node& n = Begin(out, kind);
  Expect('=', kind == Kind::Syntax ? "\"=\" after syntax" : "\"=\" after edition");
  n.name = ParseStringValue(kind == Kind::Syntax ? "quoted syntax name, such as \"proto3\""
                                                 : "quoted edition, such as \"2023\"");
  Expect(';', "\";\" to end the statement");
}

void Parser::ParsePackage(Elements& out) {
  Node& n = Begin(out, Kind::Package);
  n.name = ParseDottedName(ExpectIdent("package name"), "package name part after \".\"");
  Expect(';', "\";\" after the package name");
}

void Parser::ParseImport(Elements& out) {
  Node& n = Begin(out, Kind::Import);
  const Token& t = Peek();
  if (t.Is("public") || t.Is("weak") || t.Is("option")) n.type = Next().text;
  n.name = ParseStringValue("quoted import path");
  Expect(';', "\";\" after the import path");
}

void Parser::ParseOption(Elements& out) {
  Node& n = Begin(out, Kind::Option);
  n.name = ParseOptionName();
  Expect('=', "\"=\" after the option name");
  n.type = ParseConstant();
  Expect(';', "\";\" after the option value");
}

ParseResult Parse(std::string_view source) { return Parse(Source(source)); }

ParseResult Parse(Source source) {
  auto file = std::make_unique<File>();
  file->source = std::move(source);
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
