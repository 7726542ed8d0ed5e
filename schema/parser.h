// The recursive-descent parser behind Parse(): one member function per rule,
// each reading tokens. Internal to the schema library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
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

  // The records, and the texts and numbers they refer to.
  Record& At(std::uint32_t index) { return file_.records_[index]; }
  std::uint32_t Offset(const char* at) const { return static_cast<std::uint32_t>(at - text_); }
  Text InSource(const char* begin, const char* end) const {
    return {Offset(begin), static_cast<std::uint32_t>(end - begin)};
  }
  void SetName(std::uint32_t index, Text name) {
    if (name.size > Record::kMaxNameSize && !name.IsRebuilt()) name = KeepView(file_.View(name));
    At(index).set_name(
        {name.offset, std::min(name.size, Record::kMaxNameSize)});  // a rebuilt text knows its size
  }
  // The number of an enum value or a group.
  void SetNumber(std::uint32_t index, std::int64_t number) {
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
      return SetBigNumber(index, number);
    }
    At(index).set_value_number(static_cast<std::int32_t>(number));
  }
  void SetBigNumber(std::uint32_t index, std::int64_t number);
  // A field's type and number, as the record keeps them (see Record): the
  // type's start in the text, and beside the number the type's size when
  // both fit; else the type is found again in the text by its letters, so
  // one that goes on after them (it cannot after a name that parsed) is
  // kept as a view. A rebuilt type knows its size.
  void SetField(std::uint32_t index, Text type, std::int64_t number) {
    if (!type.IsRebuilt() && !EndsTypeInText(text_ + type.offset + type.size))
      type = KeepView(file_.View(type));
    At(index).set_type(type.offset);
    if (number < 0 || number > Record::kMaxFieldNumber) return SetBigNumber(index, number);
    const std::uint32_t size = type.IsRebuilt() || type.size > Record::kMaxTypeSize ? 0 : type.size;
    At(index).set_field_number(static_cast<std::uint32_t>(number), size);
  }
  // A container's elements are the records after it, up to here. Called at
  // its last token, before the comments after that token are filed.
  void CloseContainer(std::uint32_t index) {
    At(index).set_end(static_cast<std::uint32_t>(file_.records_.size()));
  }

  // Tokens. tok_ is the token at hand; Take passes it and reads the next,
  // filing the comments before that one in `sink`. Peek looks one or two
  // tokens further, which only a few rules need: the tokens it reads wait in
  // ahead_ for Take, which files the comments among them when the rule that
  // takes them decides where those go.
  void Take(Sink sink = {}) {
    Step();
    if (tok_.IsComment()) [[unlikely]]
      TakeComments(sink);
  }
  void Step() {
    if (ahead_left_ != 0) [[unlikely]]
      return StepAhead();
    lex_.Next(tok_);
  }
  // Step for a token that Peek read.
  void StepAhead();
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
  // Comments as they are filed: a comment token, or what is left of one.
  struct Comment {
    std::uint32_t at;     // offset of its first "//" or "/*"
    std::uint32_t line;   // its first line
    std::uint32_t lines;  // its lines, one for each line it spans
    std::uint32_t first;  // where they are among the comment lines
    bool block;
  };
  // Files `comment` in `out`: it joins the body's newest element when that
  // is a run of line comments that reaches the line above it, or starts a
  // new run. The body's newest element, when it is a comment run, is the
  // newest run of all and the last record.
  void AddComment(Body& out, const Comment& comment) {
    if (out.last != kNone) {
      Record& back = At(out.last);
      if (back.kind() == Kind::Comment && !back.has(Record::kBlockStyle) &&
          run_line_ < comment.line && run_last_line_ + 1 >= comment.line) {
        if (back.first_comment_line() + back.comment_lines() != comment.first) [[unlikely]] {
          return JoinApart(back, comment);
        }
        back.set_comment_lines(back.first_comment_line(), back.comment_lines() + comment.lines);
        if (comment.block) back.add(Record::kBlockStyle);
        run_last_line_ = comment.line + comment.lines - 1;
        return;
      }
    }
    out.last = static_cast<std::uint32_t>(file_.records_.size());
    Record run(Kind::Comment, comment.at,
               comment.block ? Record::kHasComment | Record::kBlockStyle : Record::kHasComment);
    run.set_comment_lines(comment.first, comment.lines);
    file_.records_.push_back(run);
    run_line_ = comment.line;
    run_last_line_ = comment.line + comment.lines - 1;
  }
  // AddComment for a comment that joins the run `run` when the lines of a
  // dropped comment stand between the run's and its own.
  void JoinApart(Record& run, const Comment& comment);
  [[noreturn]] void Fail(const Token& at, std::string_view expected);
  void Expect(char symbol, std::string_view expected, Sink sink = {}) {
    if (!tok_.Is(symbol)) Fail(tok_, expected);
    Take(sink);
  }
  // Takes a name and gives its text.
  Text TakeIdent(std::string_view expected, Sink sink = {}) {
    if (!tok_.IsName()) Fail(tok_, expected);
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
    const bool led = run_last_line_ + 1 >= tok_.line && run_line_ < tok_.line &&
                     out.last != kNone && At(out.last).kind() == Kind::Comment;
    if (led) At(out.last).add(Record::kLeads);
    const auto index = static_cast<std::uint32_t>(file_.records_.size());
    file_.records_.push_back(Record(kind, Offset(tok_.text), led ? Record::kHasComment : 0));
    out.last = index;
    return index;
  }
  // Counts a nesting level, refused beyond kMaxDepth with an error at `at`.
  struct Nest {
    Nest(Parser& p, const Token& at);
    ~Nest() { --parser.depth_; }
    Parser& parser;
  };

  // Shortcuts: scans of the text for statements written the usual way, each
  // beside the rule it stands for, in a function named ...OnOneLine. Each
  // accepts only text that its rule accepts, built of what the tokenizer
  // reads with the same scans (chars.h), gives what the rule would, and
  // takes nothing when the text is written otherwise: the rule then reads
  // it. A build with PROTOGEN_NO_SHORTCUTS defined (CMake:
  // PROTOGEN_SHORTCUTS=OFF) takes the rules alone.
#if defined(PROTOGEN_NO_SHORTCUTS)
  static constexpr bool kShortcuts = false;
#else
  static constexpr bool kShortcuts = true;
#endif
  // Whether a shortcut may read the text after the token at hand: not
  // while tokens that Peek read wait.
  bool MayShortcut() const { return kShortcuts && ahead_left_ == 0; }
  // Where a shortcut hands the text back: the tokenizer goes on at `at`,
  // the end of what the shortcut read, and the token there is taken with
  // `sink`.
  void TakeFrom(const char* at, Sink sink = {}) {
    lex_.SkipTo(at);
    Take(sink);
  }
  // How much a shortcut of a statement took: nothing, its tokens up to its
  // number (the token at hand is then the one after the number), or the
  // whole statement, its ";" taken as its last token.
  enum class Taken { kNothing, kNumber, kStatement };
  // The "= N" after the name of a field or an enum value, from `at`, the end
  // of the name: white space other than line feeds, "=", white space (for
  // an enum value perhaps "-" and white space), and a decimal number of its
  // own that fits 63 bits (see IsPlainDecimal), the one token that
  // ParseInteger takes. Gives where the number ends and its value in
  // `number`; null when written otherwise.
  static const char* NumberOnOneLine(const char* at, bool allow_minus, std::int64_t& number) {
    const char* q = SkipSpaces(at);
    if (*q++ != '=') return nullptr;
    q = SkipSpaces(q);
    const bool negative = allow_minus && *q == '-';
    if (negative) q = SkipSpaces(q + 1);
    std::uint64_t value = 0;
    const char* end = EndOfDigits(q, value);
    if (!IsPlainDecimal(q, end) ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return nullptr;
    }
    number = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return end;
  }
  // Takes the tokens up to `end`, the end of the number of a statement read
  // on one line, and the ";" after it when it follows on the line, with
  // `out` as the sink (the container `close` is closed before it). Says
  // how much it took.
  Taken TakeNumberOnOneLine(const char* end, Body& out, std::uint32_t close = kNone);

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
  void ParseBlock(std::uint32_t node, Body& body, Body& out, std::string_view expected,
                  Element element);
  void ParseMessageBody(std::uint32_t node, Body& body, Body& out);
  bool ParseMessageElement(Body& out);
  void ParseField(Body& out);
  // ParseField's shortcut, for the rest of the field whose type is the token
  // at hand, written as most are on one line: the type (names joined by
  // dots without spaces), white space, the field's name and
  // NumberOnOneLine. Takes them, with the ";" after them when it follows on
  // the line, fills in the record `field` and says how much it took.
  Taken FieldOnOneLine(std::uint32_t field, Body& out);
  void ParseGroupRest(std::uint32_t node, Body& out);
  void ParseMapField(Body& out);
  void ParseOneof(Body& out);
  void ParseEnum(Body& out);
  void ParseEnumValue(Body& out);
  // ParseEnumValue's shortcut, for the enum value whose name is the token at
  // hand, written as most are on one line: the name and NumberOnOneLine. As
  // FieldOnOneLine, for the record `value`.
  Taken EnumValueOnOneLine(std::uint32_t value, Body& out);
  void ParseReserved(Body& out);
  void ParseExtensions(Body& out);
  void ParseRanges(std::uint32_t node, bool names);
  void ParseService(Body& out);
  void ParseRpc(Body& out);
  // Whether the next token is the symbol `c`.
  bool IsNext(char c) { return Peek(1).Is(c); }
  // Whether a name and "=" come next: the word at hand is then a field's
  // type ("message foo = 1;"), not the declaration it names.
  bool IsFieldAhead() { return Peek(1).IsName() && Peek(2).Is('='); }
  // A message or an enum after "export" or "local", the word at hand: false
  // when none follows it.
  bool ParseWithVisibility(Body& out) {
    if (Peek(1).Is(Word::Message)) {
      ParseMessage(out);
    } else if (Peek(1).Is(Word::Enum)) {
      ParseEnum(out);
    } else {
      return false;
    }
    return true;
  }

  // Names, values and numbers.
  // The tokens of a name, joined without what lies between them: a view of
  // the source while each follows the one before it, a text put together in
  // joined_ once something stood between two. Finish gives the view, or the
  // text kept. One name is put together at a time.
  struct Pieces {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool joined = false;
  };
  void Add(Pieces& pieces, const Token& token) {
    if (pieces.begin == nullptr) {
      pieces.begin = token.text;
      pieces.end = token.end();
    } else if (!pieces.joined && token.text == pieces.end) {
      pieces.end = token.end();
    } else {
      Join(pieces, token.view());
    }
  }
  void Join(Pieces& pieces, std::string_view token);
  // Adds the token at hand to `pieces` and takes it: any token, a name
  // (else a syntax error expecting `expected`), or the symbol `symbol`.
  void TakeInto(Pieces& pieces, Sink sink = {}) {
    Add(pieces, tok_);
    Take(sink);
  }
  void TakeIdentInto(Pieces& pieces, std::string_view expected, Sink sink = {}) {
    if (!tok_.IsName()) Fail(tok_, expected);
    TakeInto(pieces, sink);
  }
  void ExpectInto(Pieces& pieces, char symbol, std::string_view expected) {
    if (!tok_.Is(symbol)) Fail(tok_, expected);
    TakeInto(pieces);
  }
  Text Finish(Pieces& pieces) {
    if (!pieces.joined) return InSource(pieces.begin, pieces.end);
    return Keep(joined_);
  }
  Text Keep(std::string_view text);      // stored once among the file's rebuilt texts
  Text KeepView(std::string_view text);  // a view of the source kept among them
  // Names joined by dots: the first must be there (a syntax error expecting
  // `first` otherwise), each after a dot too (expecting `rest`).
  Text ParseDottedName(std::string_view first, std::string_view rest);
  // A type name, with or without a leading dot, into `out`: a syntax error
  // expecting `expected` when it does not start with a name (after that
  // dot). Its tokens are taken with `sink`.
  void AddTypeName(Pieces& out, std::string_view expected, Sink sink = {}) {
    if (tok_.Is('.')) TakeInto(out, sink);
    TakeIdentInto(out, expected, sink);
    while (tok_.Is('.')) {
      TakeInto(out, sink);
      TakeIdentInto(out, "type name part after \".\"", sink);
    }
  }
  Text ParseTypeName(std::string_view expected, Sink sink = {}) {
    Pieces pieces;
    AddTypeName(pieces, expected, sink);
    return Finish(pieces);
  }
  // Parts are names or "(" extension name ")", joined by dots: (a.b).c.(d)
  Text ParseOptionName();
  // An option's name, "=" and value, after the token at hand ("option", or
  // the "[" or "," before a bracket option): by OptionOnOneLine where it
  // can, else by the rules. When the shortcut finds `last`, the symbol
  // that ends the statement or the list, right after the value, it takes it
  // too, with `sink`; when it finds `more` ("," in a list, else 0) there, that
  // is the token at hand after it.
  struct Assignment {
    Text name;
    std::uint32_t at = 0;  // where the name starts
    Text value;
    bool last_taken = false;
  };
  Assignment ParseAssignment(char last, char more, Sink sink);
  // The shortcut of the name, "=" and value: from `from`, after the token at
  // hand, as most are written on one line: white space, the option's name
  // without spaces (names and "(" extension name ")" joined by dots, as
  // ParseOptionName reads them), white space and "=". Then, when it is one
  // of the usual ones, white space and the value: names joined by dots (as
  // ParseScalar reads them), a decimal number, or a string of plain ASCII in
  // double quotes (one token). Fills in `option` and gives true when the
  // name and "=" are written so; takes nothing.
  struct OptionOnLine {
    Text name;
    std::uint32_t at = 0;            // where the name starts
    const char* value_at = nullptr;  // after the "="
    Text value;                      // the value, when it is one of the usual ones
    const char* end = nullptr;  // after the value and the white space after it; null without one
  };
  bool OptionOnOneLine(const char* from, OptionOnLine& option) const;
  // Options in brackets after a field or an enum value, from the "[" at
  // hand; kept as elements of the record `owner` unless it is kNone.
  void ParseBracketOptions(std::uint32_t owner);
  Text ParseConstant();
  void ParseScalar(std::string_view expected);
  void ParseAggregate();
  void ParseAggregateValue();
  Text ParseStringValue(std::string_view expected);
  // An integer that fits 64 bits with its sign: with a minus sign before it
  // when `allow_minus`; a syntax error expecting `expected` when there is
  // none.
  std::int64_t ParseInteger(bool allow_minus, std::string_view expected) {
    bool negative = false;
    if (allow_minus && tok_.Is('-')) {
      Take();
      negative = true;
    }
    if (tok_.kind != Tok::Int) Fail(tok_, expected);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t value = tok_.value();
    if (value > kMax + (negative ? 1 : 0)) Fail(tok_, "integer in the signed 64-bit range");
    Take();
    if (!negative) return static_cast<std::int64_t>(value);
    return value == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                             : -static_cast<std::int64_t>(value);
  }

  // The source text from `from` to the end of the last token taken.
  Text SpanFrom(const char* from) const { return InSource(from, tok_.gap); }

  File& file_;
  const char* text_;  // the schema text
  Lexer lex_;
  Token tok_;  // the token at hand
  // Tokens that Peek read after tok_, in order, from ahead_.size() -
  // ahead_left_ on; comments among them.
  std::vector<Token> ahead_;
  std::size_t ahead_left_ = 0;
  int depth_ = 0;
  std::uint32_t run_line_ = 0;       // first line of the newest comment run
  std::uint32_t run_last_line_ = 0;  // last line of the newest comment run
  std::unordered_map<std::string_view, std::uint32_t> kept_;  // rebuilt texts, by text
  std::string joined_;  // the name being put together (see Pieces)
};

}  // namespace schema
