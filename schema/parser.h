// The recursive-descent parser behind Parse(): one member function per rule.
// Internal to the schema library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "schema/lexer.h"
#include "schema/tree.h"

namespace schema {

// Thrown at the first syntax error; caught by Parse().
struct SyntaxError {
  std::string text;
};

class Parser {
 public:
  // Nesting deeper than this is refused, so recursion stays bounded.
  static constexpr int kMaxDepth = 1000;

  explicit Parser(File& file);

  // Parses the whole file into file.elements; throws SyntaxError.
  void ParseFile();
  // Reads the rest of the input so that every lexical problem gets reported.
  void Drain();
  const Lexer& lexer() const { return lex_; }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  // A body being parsed (the file's, or a container's): where its newest
  // direct element is in the records.
  struct Body {
    std::uint32_t last = kNone;
  };
  // Where the comments go that stand before the next token: into a body, or
  // nowhere (comments inside a statement are dropped). Every rule that takes
  // a token says which; a statement's last token passes them on to the body
  // that holds it.
  class Sink {
   public:
    Sink() : body_(nullptr) {}
    Sink(Body& body) : body_(&body) {}  // NOLINT: a body is a sink
    Body* body() const { return body_; }

   private:
    Body* body_;
  };

  Record& At(std::uint32_t index) { return file_.records_[index]; }
  std::uint32_t Offset(const char* at) const {
    return static_cast<std::uint32_t>(at - text_);
  }
  Text InSource(const char* begin, const char* end) const {
    return {Offset(begin), static_cast<std::uint32_t>(end - begin)};
  }
  void SetName(std::uint32_t index, Text name) {
    if (name.size > Record::kMaxNameSize && !(name.offset & Text::kRebuilt)) {
      name = KeepView(file_.View(name));
    }
    Record& r = At(index);
    r.name = name.offset;
    r.set_name_size(std::min(name.size, Record::kMaxNameSize));  // a rebuilt text knows its size
  }
  void SetNumber(std::uint32_t index, std::int64_t number) {
    if (number < INT32_MIN || number > INT32_MAX) return SetBigNumber(index, number);
    At(index).b = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
  }
  void SetBigNumber(std::uint32_t index, std::int64_t number);
  // A field's number and, beside it, the size of its type in the text `type`.
  void SetFieldNumber(std::uint32_t index, std::int64_t number, Text type) {
    if (number < 0 || number >= (std::int64_t{1} << 24)) return SetBigNumber(index, number);
    const std::uint32_t size = (type.offset & Text::kRebuilt) || type.size > 255 ? 0 : type.size;
    At(index).b = static_cast<std::uint32_t>(number) << 8 | size;
  }
  // A field's type as the tree keeps it: where it is in the text, found again
  // there by its letters (so a type in the text has to end where they do), or
  // a rebuilt text. Should one in the text go on (it cannot after a name that
  // parsed), it is kept as a view.
  std::uint32_t TypeWord(Text type) {
    if (!(type.offset & Text::kRebuilt) && IsTypePart(text_[type.offset + type.size])) {
      return KeepView(file_.View(type)).offset;
    }
    return type.offset;
  }
  // A container's elements are the records after it, up to here. Called at
  // its last token, before the comments after that token are filed.
  void CloseContainer(std::uint32_t index) {
    At(index).a = static_cast<std::uint32_t>(file_.records_.size());
  }

  // Tokens. tok_ is the token at hand; Take passes it and reads the next,
  // filing the comments before that one in `sink`. Peek looks one or two
  // tokens further, which only a few rules need: it reads them and sets the
  // tokenizer back, so that Take reads them again, with the comments before
  // them, when the rule that takes them decides where those go.
  void Take(Sink sink = {}) {
    lex_.Next(tok_);
    if (tok_.IsComment()) [[unlikely]] TakeComments(sink);
  }
  // Reads the first token; the comments before it go to `sink`.
  void Start(Sink sink) {
    lex_.Next(tok_);
    if (tok_.IsComment()) TakeComments(sink);
  }
  // Takes the tokens up to `end` at once: a scan of the text found what they
  // are (a name written without spaces, say), with no comment or line feed
  // among them.
  void TakeTo(const char* end, Sink sink = {}) {
    lex_.MoveTo(end);
    lex_.Next(tok_);
    if (tok_.IsComment()) [[unlikely]] TakeComments(sink);
  }
  // The token at hand is a name followed by a dot and another name, all
  // without spaces.
  bool AtDottedName() const {
    return tok_.kind == Tok::Ident && tok_.end()[0] == '.' && (ClassOf(tok_.end()[1]) & kIdentStart);
  }
  // The k-th significant token after the one at hand (k is 1 or 2); good
  // until the next Peek or Take.
  const Token& Peek(int k);
  // tok_ is a comment, the first after the last token taken: files it and
  // the comments after it in `sink` up to the next significant token, which
  // it reads into tok_.
  void TakeComments(Sink sink);
  // A comment on the line of a ";", first after it, belongs to the
  // statement that the ";" ends and is dropped. Only a ";" ends in one.
  bool IsTrailing(const Token& comment) const {
    const char* end = comment.gap;
    if (end == lex_.begin() || end[-1] != ';') return false;
    while (end < comment.text && *end != '\n') ++end;  // white space only
    return end == comment.text;
  }
  // Files a comment, the one read last, in `out`.
  void AddComment(Body& out, const Token& comment) {
    Record& run = RunFor(out, comment);
    if (comment.kind == Tok::LineComment) {
      AddLine(run, std::string_view(comment.text + comment.value, comment.size - comment.value));
    } else {
      AddBlockLines(run, comment, lex_.breaks());
    }
  }
  // The comment run that `comment` joins, or a new one: a comment joins a
  // run of line comments that reaches the line above it. The body's newest
  // element, when it is a comment run, is the newest run of all and the last
  // record.
  Record& RunFor(Body& out, const Token& comment) {
    if (out.last != kNone) {
      Record& back = At(out.last);
      if (back.kind() == Kind::Comment && !(back.flags() & Record::kBlockStyle) && run_line_ < comment.line &&
          run_last_line_ + 1 >= comment.line) {
        back.name = Offset(comment.text);
        run_last_line_ = comment.end_line;
        if (comment.kind == Tok::BlockComment) back.add_flags(Record::kBlockStyle);
        return back;
      }
    }
    return NewRun(out, comment);
  }
  Record& NewRun(Body& out, const Token& comment) {
    out.last = static_cast<std::uint32_t>(file_.records_.size());
    Record& run = file_.records_.emplace_back();
    unsigned flags = Record::kHasComment;
    if (comment.kind == Tok::BlockComment) flags |= Record::kBlockStyle;
    run.at = Offset(comment.text);
    run.set_kind(Kind::Comment);
    run.add_flags(flags);
    run.name = run.at;
    run.a = static_cast<std::uint32_t>(file_.lines_.size());
    run_line_ = comment.line;
    run_last_line_ = comment.end_line;
    return run;
  }
  // The lines of a block comment: its text without the marks, "/" and "*",
  // at both ends, split at its line feeds.
  void AddBlockLines(Record& run, const Token& comment, std::span<const char* const> breaks);
  // Appends a line to the comment lines of the newest run, right after its
  // others, which are the last ones stored.
  void AddLine(Record& run, std::string_view line) {
    file_.lines_.push_back(line);
    ++run.b;
  }
  [[noreturn]] void Fail(const Token& at, std::string_view expected);
  void Expect(char symbol, std::string_view expected, Sink sink = {}) {
    if (!tok_.Is(symbol)) Fail(tok_, expected);
    Take(sink);
  }
  // How much TakeNameAndNumber took.
  enum class Taken { kNothing, kNumber, kStatement };
  // Most fields and enum values end "name = N" on one line: the name at
  // hand, then white space other than line feeds, "=", white space (for an
  // enum value perhaps "-" and white space), and a plain decimal (see
  // EndOfPlainDecimal). When they are written so, takes them at once and
  // gives the number. When `statement_in` is given and the ";" that ends
  // the statement follows on the line, takes that too, as the statement's
  // last token with `*statement_in` as the sink, and gives kStatement;
  // otherwise the ";" or "[" after the number, as nearly always, is made
  // the token at hand, and it gives kNumber. Takes nothing and gives
  // kNothing when they are written otherwise.
  Taken TakeNameAndNumber(bool allow_minus, std::int64_t& number, Body* statement_in = nullptr) {
    const char* q = tok_.end();
    while (ClassOf(*q) & kSpace) ++q;
    if (*q++ != '=') return Taken::kNothing;
    while (ClassOf(*q) & kSpace) ++q;
    const bool negative = allow_minus && *q == '-';
    if (negative) {
      ++q;
      while (ClassOf(*q) & kSpace) ++q;
    }
    std::uint64_t value = 0;
    const char* end = IsDigit(*q) ? EndOfPlainDecimal(q, value) : nullptr;
    if (end == nullptr) return Taken::kNothing;
    number = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    q = end;
    while (ClassOf(*q) & kSpace) ++q;
    if (*q == ';' && statement_in != nullptr) {
      TakeTo(q + 1, *statement_in);
      return Taken::kStatement;
    }
    if (*q == ';' || *q == '[') {
      lex_.SymbolAt(tok_, end, q);
    } else {
      TakeTo(end);
    }
    return Taken::kNumber;
  }
  // Takes a name and gives its text.
  Text TakeIdent(std::string_view expected, Sink sink = {}) {
    if (tok_.kind != Tok::Ident) Fail(tok_, expected);
    const Text name = InSource(tok_.text, tok_.end());
    Take(sink);
    return name;
  }
  bool Accept(char symbol) {
    if (!tok_.Is(symbol)) return false;
    Take();
    return true;
  }

  // Statements. Begin appends the record of the statement that starts at the
  // token at hand as the newest element of `out`, with its position and its
  // leading comment, and returns its index; the rule then takes its tokens
  // and fills the record in. A container's elements follow it in the
  // records, up to CloseContainer. Each rule takes its statement's last
  // token with `out` as the sink.
  std::uint32_t Begin(Body& out, Kind kind) {
    // The comment run just before a declaration leads it when the run
    // reaches the line directly above the declaration's first line. The run
    // stays where it is, just before the declaration, marked as leading it.
    const auto index = static_cast<std::uint32_t>(file_.records_.size());
    unsigned flags = 0;
    if (run_last_line_ + 1 >= tok_.line && run_line_ < tok_.line && out.last != kNone &&
        At(out.last).kind() == Kind::Comment) {
      At(out.last).add_flags(Record::kLeads);
      flags = Record::kHasComment;
    }
    Record r{};
    r.at = Offset(tok_.text);
    r.set_kind(kind);
    r.add_flags(flags);
    file_.records_.push_back(r);
    out.last = index;
    return index;
  }
  // Counts a nesting level, refused beyond kMaxDepth with an error at `at`.
  struct Nest {
    Nest(Parser& p, const Token& at);
    ~Nest() { --parser.depth_; }
    Parser& parser;
  };

  void ParseSyntax(Body& out, Kind kind);
  void ParsePackage(Body& out);
  void ParseImport(Body& out);
  void ParseOption(Body& out);
  void ParseMessage(Body& out);
  void ParseExtend(Body& out);
  // The elements of the body of the container `node` up to and including
  // its closing "}", which is taken with `out` as the sink. Empty statements
  // are skipped; `element` parses one element at the token at hand, or
  // returns false when none can start there (a syntax error expecting
  // `expected`).
  template <class Element>
  void ParseBlock(std::uint32_t node, Body& body, Body& out, std::string_view expected, Element element);
  void ParseMessageBody(std::uint32_t node, Body& body, Body& out);
  bool ParseMessageElement(Body& out);
  void ParseField(Body& out);
  void ParseGroupRest(std::uint32_t node, Body& out);
  void ParseMapField(Body& out);
  void ParseOneof(Body& out);
  void ParseEnum(Body& out);
  void ParseEnumValue(Body& out);
  void ParseReserved(Body& out);
  void ParseExtensions(Body& out);
  void ParseRanges(std::uint32_t node, bool names);
  void ParseService(Body& out);
  void ParseRpc(Body& out);
  // Where the next token starts after `at`, the end of one on the line of
  // the token read last, with white space alone between them; null when a
  // line feed, a comment or the end may come first (so that only reading
  // ahead can tell what follows).
  const char* NextOnLine(const char* at) const {
    while (ClassOf(*at) & kSpace) ++at;
    return *at == '\n' || *at == '/' || *at == '\0' ? nullptr : at;
  }
  // Whether the next token is the symbol `c`: told from the text when it
  // stands on this line, by reading ahead otherwise.
  bool IsNext(char c) {
    if (const char* next = NextOnLine(tok_.end())) return *next == c;
    return Peek(1).Is(c);
  }
  // Whether a name and "=" come next: the word at hand is then a field's
  // type ("message foo = 1;"), not the declaration it names.
  bool IsFieldAhead() {
    if (const char* next = NextOnLine(tok_.end())) {
      if (!(ClassOf(*next) & kIdentStart)) return false;
      if (const char* after = NextOnLine(EndOfName(next + 1))) return *after == '=';
    }
    return Peek(1).kind == Tok::Ident && Peek(2).Is('=');
  }
  bool IsVisibility() {
    return (tok_.Is(Word::Export) || tok_.Is(Word::Local)) &&
           (Peek(1).Is(Word::Message) || Peek(1).Is(Word::Enum));
  }

  // Names, values and numbers.
  // The tokens of a name, joined without what lies between them. Finish gives
  // a view into the source when they are contiguous, otherwise a kept copy.
  struct Pieces {
    void Add(const Token& token) {
      if (!joined && token.text == end) {
        end += token.size;
      } else if (!joined && begin == nullptr) {
        begin = token.text;
        end = token.end();
      } else {
        Join(token.view());
      }
    }
    void Join(std::string_view token);
    const char* begin = nullptr;
    const char* end = nullptr;
    bool joined = false;
    std::string text;
  };
  // Adds the token at hand to `pieces` and takes it: any token, a name, or
  // the symbol `symbol`.
  void TakeInto(Pieces& pieces, Sink sink = {}) {
    pieces.Add(tok_);
    Take(sink);
  }
  void TakeIdentInto(Pieces& pieces, std::string_view expected, Sink sink = {}) {
    if (tok_.kind != Tok::Ident) Fail(tok_, expected);
    TakeInto(pieces, sink);
  }
  void ExpectInto(Pieces& pieces, char symbol, std::string_view expected) {
    if (!tok_.Is(symbol)) Fail(tok_, expected);
    TakeInto(pieces);
  }
  Text Finish(Pieces& pieces) {
    if (!pieces.joined) return InSource(pieces.begin, pieces.end);
    return Keep(std::move(pieces.text));
  }
  Text Keep(std::string text);  // stored once among the file's rebuilt texts
  Text KeepView(std::string_view text);  // a view of the source kept among them
  // Names joined by dots: the first must be there (a syntax error expecting
  // `first` otherwise), each after a dot too (expecting `rest`).
  Text ParseDottedName(std::string_view first, std::string_view rest);
  // A type name, with or without a leading dot: a syntax error expecting
  // `expected` when it does not start with a name (after that dot).
  void AddTypeName(Pieces& out, std::string_view expected, Sink sink = {});
  // The parts of a type name after its first: "." and a name, as often as they come.
  void AddTypeNameParts(Pieces& out, Sink sink);
  Text ParseTypeName(std::string_view expected, Sink sink = {}) {
    // Most types are one name, or names joined by dots without spaces.
    if (tok_.kind != Tok::Ident) return ParseLeadingDotTypeName(expected, sink);
    const char* begin = tok_.text;
    const char* end = AtDottedName() ? EndOfDottedName(tok_.end()) : tok_.end();
    TakeTo(end, sink);
    if (!tok_.Is('.')) return InSource(begin, end);
    return ParseTypeNameParts(begin, end, sink);
  }
  // A type name that starts with a dot, or is not a name at all (a syntax
  // error expecting `expected`).
  Text ParseLeadingDotTypeName(std::string_view expected, Sink sink);
  // The rest of a type name whose first name [begin, end) was taken.
  Text ParseTypeNameParts(const char* begin, const char* end, Sink sink);
  Text ParseOptionName();
  static const char* EndOfOptionName(const char* at);
  // Options in brackets after a field or an enum value; kept as elements of
  // the record `owner` unless it is kNone.
  void ParseBracketOptions(std::uint32_t owner);
  Text ParseConstant();
  void ParseScalar(std::string_view expected);
  void ParseAggregate();
  void ParseAggregateValue();
  Text ParseStringValue(std::string_view expected);
  std::int64_t ParseInteger(bool allow_minus, std::string_view expected) {
    if (tok_.kind == Tok::Int && !tok_.flag && tok_.value <= INT64_MAX) {  // most are
      const auto value = static_cast<std::int64_t>(tok_.value);
      Take();
      return value;
    }
    return ParseSignedInteger(allow_minus, expected);
  }
  // Any integer: with a minus sign when `allow_minus`; a syntax error
  // expecting `expected` when there is none.
  std::int64_t ParseSignedInteger(bool allow_minus, std::string_view expected);

  // The source text from `from` to the end of the last token taken.
  Text SpanFrom(const char* from) const { return InSource(from, tok_.gap); }

  File& file_;
  const char* text_;  // the schema text
  Lexer lex_;
  Token tok_;     // the token at hand
  Token peeked_;  // the token Peek read last
  int depth_ = 0;
  std::uint32_t run_line_ = 0;       // first line of the newest comment run
  std::uint32_t run_last_line_ = 0;  // last line of the newest comment run
  std::unordered_map<std::string_view, std::uint32_t> kept_;  // rebuilt texts, by text
};

}  // namespace schema
