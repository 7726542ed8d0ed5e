// Token handling, comments, errors and the file-level statements.
#include "schema/parser.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "schema/parse.h"
#include "schema/text.h"

namespace schema {

Parser::Parser(File& file) : file_(file), lex_(file.source_) {}

void Parser::Fill() {
  // Several tokens are read in one go: the ring is filled up.
  std::uint32_t comments = 0;
  while (looked_ < kLook) {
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

void Parser::AddComment(Body& out, const Token& comment) {
  const bool block = comment.kind == Tok::BlockComment;
  // A comment joins a run of line comments that reaches the line above it.
  // The body's newest element, when it is a comment run, is the newest run
  // of all and the last record.
  Record* run = nullptr;
  if (out.last != kNone) {
    Record& back = At(out.last);
    if (back.kind() == Kind::Comment && !(back.flags() & Record::kBlockStyle) &&
        run_line_ < comment.line && run_last_line_ + 1 >= comment.line) {
      run = &back;
    }
  }
  if (run == nullptr) {
    out.last = static_cast<std::uint32_t>(file_.records_.size());
    run = &file_.records_.emplace_back();
    run->set_kind(Kind::Comment);
    run->add_flags(Record::kHasComment);
    run->at = Offset(comment.text.data());
    run->a = static_cast<std::uint32_t>(file_.lines_.size());
    run_line_ = comment.line;
  }
  run->name = Offset(comment.text.data());
  run_last_line_ = comment.end_line;
  if (block) run->add_flags(Record::kBlockStyle);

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

void Parser::AddLine(Record& run, std::string_view line) {
  // The newest run's lines are the last ones stored, so a new line goes
  // right after them.
  file_.lines_.push_back(line);
  ++run.b;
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

std::uint32_t Parser::Begin(Body& out, Kind kind, Token* first_token) {
  const Token first = Next();
  if (first_token != nullptr) *first_token = first;
  sink_ = nullptr;
  // The comment run just before a declaration leads it when the run reaches
  // the line directly above the declaration's first line. The run stays where
  // it is, just before the declaration, marked as leading it.
  const auto index = static_cast<std::uint32_t>(file_.records_.size());
  std::uint8_t flags = 0;
  if (out.last != kNone) {
    Record& back = At(out.last);
    if (back.kind() == Kind::Comment && run_line_ < first.line && run_last_line_ + 1 >= first.line) {
      back.add_flags(Record::kLeads);
      flags = Record::kHasComment;
    }
  }
  Record& r = file_.records_.emplace_back();
  r.set_kind(kind);
  r.add_flags(flags);
  r.at = Offset(first.text.data());
  out.last = index;
  return index;
}

void Parser::SetNumber(std::uint32_t index, std::int64_t number) {
  Record& r = At(index);
  if (number >= INT32_MIN && number <= INT32_MAX) {
    r.b = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
    return;
  }
  r.add_flags(Record::kBigNumber);
  r.b = static_cast<std::uint32_t>(file_.numbers_.size());
  file_.numbers_.push_back(number);
}

std::uint32_t Parser::TypeId(Text type) {
  const std::string_view text = file_.View(type);
  auto [found, added] = type_ids_.try_emplace(text, static_cast<std::uint32_t>(file_.types_.size()));
  if (added) file_.types_.push_back(text);
  return found->second;
}

void Parser::Drain() {
  sink_ = nullptr;
  Token t;
  do {
    lex_.Next(t);
  } while (t.kind != Tok::End);
}

bool Parser::IsVisibility() {
  const Token t = Peek();
  if (!t.Is("export") && !t.Is("local")) return false;
  const Token next = Peek<1>();
  return next.Is("message") || next.Is("enum");
}

void Parser::ParseFile() {
  Body out;
  for (;;) {
    sink_ = &out;
    const Token t = Peek();
    if (t.kind == Tok::End) {
      Next();  // files the comments before the end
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
        if (Peek<1>().Is("message")) {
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

void Parser::ParseSyntax(Body& out, Kind kind) {
  const std::uint32_t n = Begin(out, kind);
  Expect('=', kind == Kind::Syntax ? "\"=\" after syntax" : "\"=\" after edition");
  SetName(n, ParseStringValue(kind == Kind::Syntax ? "quoted syntax name, such as \"proto3\""
                                                   : "quoted edition, such as \"2023\""));
  Expect(';', "\";\" to end the statement");
}

void Parser::ParsePackage(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Package);
  SetName(n, ParseDottedName(ExpectIdent("package name"), "package name part after \".\""));
  Expect(';', "\";\" after the package name");
}

void Parser::ParseImport(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Import);
  const Token t = Peek();
  if (t.Is("public") || t.Is("weak") || t.Is("option")) {
    const Text modifier = InSource(Next().text);
    At(n).a = modifier.offset;
    At(n).b = modifier.size;
  }
  SetName(n, ParseStringValue("quoted import path"));
  Expect(';', "\";\" after the import path");
}

void Parser::ParseOption(Body& out) {
  const std::uint32_t n = Begin(out, Kind::Option);
  SetName(n, ParseOptionName());
  Expect('=', "\"=\" after the option name");
  const Text value = ParseConstant();
  At(n).a = value.offset;
  At(n).b = value.size;
  Expect(';', "\";\" after the option value");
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
