// The recursive-descent parser behind Parse(): one member function per rule.
// Internal to the schema library.
#pragma once

#include <algorithm>
#include <cstdint>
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
  // The body being parsed: where its newest direct element is in the records.
  struct Body {
    std::uint32_t last = kNone;
  };

  Record& At(std::uint32_t index) { return file_.records_[index]; }
  std::uint32_t Offset(const char* at) const {
    return static_cast<std::uint32_t>(at - file_.source_.data());
  }
  Text InSource(std::string_view text) const {
    return {Offset(text.data()), static_cast<std::uint32_t>(text.size())};
  }
  void SetName(std::uint32_t index, Text name) {
    if (name.size > Record::kMaxNameSize && !(name.offset & Text::kRebuilt)) {
      name = KeepView(file_.View(name));
    }
    Record& r = At(index);
    r.name = name.offset;
    r.set_name_size(std::min(name.size, Record::kMaxNameSize));  // a rebuilt text knows its size
  }
  void SetNumber(std::uint32_t index, std::int64_t number);
  // The index of a type text among the file's types; equal texts share one.
  std::uint32_t TypeId(Text type);
  void CloseContainer(std::uint32_t index) {
    At(index).a = static_cast<std::uint32_t>(file_.records_.size());
  }

  // Tokens. Comments never reach the rules: they are filed where sink_ says
  // when Next() passes them. Peek looks at most kAhead tokens ahead and gives
  // a copy, so nothing a rule holds can be overwritten by a later read.
  static constexpr int kAhead = 3;
  template <int ahead = 0>
  Token Peek() {
    static_assert(ahead >= 0 && ahead < kAhead);
    while (looked_ <= ahead) Fill();
    return look_[(head_ + ahead) & (kLook - 1)];
  }
  Token Next() {
    if (looked_ == 0) Fill();
    const int h = head_;
    if (comments_before_[h] > 0) FileComments(comments_before_[h]);
    head_ = (h + 1) & (kLook - 1);
    --looked_;
    const Token& t = look_[h];
    last_end_ = t.text.data() + t.text.size();
    after_semicolon_ = t.Is(';');
    previous_end_line_ = t.end_line;
    return t;
  }
  void Fill();
  void FileComments(std::uint32_t count);
  void AddComment(Body& out, const Token& comment);
  // Appends a line to the comment lines of the newest run.
  void AddLine(Record& run, std::string_view line);
  [[noreturn]] void Fail(const Token& at, std::string_view expected);
  Token Expect(char symbol, std::string_view expected) {
    const Token t = Peek();
    if (!t.Is(symbol)) Fail(t, expected);
    return Next();
  }
  Token ExpectIdent(std::string_view expected) {
    const Token t = Peek();
    if (t.kind != Tok::Ident) Fail(t, expected);
    return Next();
  }
  bool Accept(char symbol) {
    if (!Peek().Is(symbol)) return false;
    Next();
    return true;
  }

  // Statements. Begin consumes a statement's first token (stored in
  // `first` when given), appends the statement's record as the newest
  // element of `out`, with its position and its leading comment, and returns
  // its index. The rule then fills the record in; a container's elements
  // follow it in the records, up to CloseContainer.
  std::uint32_t Begin(Body& out, Kind kind, Token* first = nullptr);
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
  // The elements of a body up to and including its closing "}". Empty
  // statements are skipped; `element` parses one element at the current
  // token, or returns false when none can start there (a syntax error
  // expecting `expected`).
  template <class Element>
  void ParseBlock(Body& body, std::string_view expected, Element element);
  void ParseMessageBody(Body& body);
  bool ParseMessageElement(Body& out);
  void ParseField(Body& out);
  void ParseGroupRest(std::uint32_t node, const Token& keyword);
  void ParseMapField(Body& out);
  void ParseOneof(Body& out);
  void ParseEnum(Body& out);
  void ParseEnumValue(Body& out);
  void ParseReserved(Body& out);
  void ParseExtensions(Body& out);
  void ParseRanges(std::uint32_t node, bool names);
  void ParseService(Body& out);
  void ParseRpc(Body& out);
  bool IsFieldAhead();
  bool IsVisibility();

  // Names, values and numbers.
  // The tokens of a name, joined without what lies between them. Finish gives
  // a view into the source when they are contiguous, otherwise a kept copy.
  struct Pieces {
    void Add(std::string_view token) {
      if (!joined && token.data() == end) {
        end += token.size();
      } else if (!joined && begin == nullptr) {
        begin = token.data();
        end = begin + token.size();
      } else {
        Join(token);
      }
    }
    void Join(std::string_view token);
    const char* begin = nullptr;
    const char* end = nullptr;
    bool joined = false;
    std::string text;
  };
  Text Finish(Pieces& pieces);
  Text Keep(std::string text);  // stored once among the file's rebuilt texts
  Text KeepView(std::string_view text);  // a view of the source kept among them
  Text ParseDottedName(Token first, std::string_view expected);
  void AddTypeName(Pieces& out, const Token* first, std::string_view expected);
  Text ParseTypeName(std::string_view expected);
  Text ParseOptionName();
  // Options in brackets after a field or an enum value; kept as elements of
  // the record `owner` unless it is kNone.
  void ParseBracketOptions(std::uint32_t owner);
  Text ParseConstant();
  void ParseScalar(std::string_view expected);
  void ParseAggregate();
  void ParseAggregateValue();
  Text ParseStringValue(std::string_view expected);
  std::int64_t ParseInteger(bool allow_minus, std::string_view expected);

  // The source text from the start of `first` to the end of the last token read.
  Text SpanFrom(const Token& first) const {
    return {Offset(first.text.data()), static_cast<std::uint32_t>(last_end_ - first.text.data())};
  }

  File& file_;
  Lexer lex_;
  // Lookahead: a ring of significant tokens, each with the number of comments
  // read before it; those wait in comments_ and are filed when it is taken.
  static constexpr int kLook = 16;
  Token look_[kLook];
  std::uint32_t comments_before_[kLook] = {};
  int head_ = 0;
  int looked_ = 0;
  std::vector<Token> comments_;  // waiting comments from comments_head_ on
  std::size_t comments_head_ = 0;
  const char* last_end_ = nullptr;       // end of the last significant token taken
  bool after_semicolon_ = false;         // the last token passed is a ";"
  std::uint32_t previous_end_line_ = 0;  // last line of the last token passed
  Body* sink_ = nullptr;                 // where comments passed now go; null drops them
  int depth_ = 0;
  std::uint32_t run_line_ = 0;       // first line of the newest comment run
  std::uint32_t run_last_line_ = 0;  // last line of the newest comment run
  std::unordered_map<std::string_view, std::uint32_t> kept_;      // rebuilt texts, by text
  std::unordered_map<std::string_view, std::uint32_t> type_ids_;  // type texts, by text
};

}  // namespace schema
