// The recursive-descent parser behind Parse(): one member function per rule.
// Internal to the schema library.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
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
  using Elements = std::vector<Node>;

  // Tokens. Comments never reach the rules: they are filed where sink_ says
  // when Next() passes them. Peek looks at most kLook - kKept - 1 tokens ahead.
  const Token& Peek(int ahead = 0) {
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
  void AddComment(Elements& out, const Token& comment);
  // Appends a line to the comment lines of `run`, kept in file_.lines.
  void AddLine(Node& run, std::string_view line);
  [[noreturn]] void Fail(const Token& at, std::string_view expected);
  Token Expect(char symbol, std::string_view expected) {
    if (!Peek().Is(symbol)) Fail(Peek(), expected);
    return Next();
  }
  Token ExpectIdent(std::string_view expected) {
    if (Peek().kind != Tok::Ident) Fail(Peek(), expected);
    return Next();
  }
  bool Accept(char symbol) {
    if (!Peek().Is(symbol)) return false;
    Next();
    return true;
  }

  // Statements. Begin consumes a statement's first token (stored in
  // `first` when given) and places the statement's node at the end of `out`,
  // with its position and its leading comment. The node is complete when the
  // rule returns; nothing else is added to `out` while the rule runs.
  Node& Begin(Elements& out, Kind kind, Token* first = nullptr);
  struct Nest {
    Nest(Parser& p, const Token& at);
    ~Nest() { --parser.depth_; }
    Parser& parser;
  };

  // Children are gathered on a scratch list per nesting level, then moved
  // into a vector of exactly their number: no container keeps spare room.
  Elements& Body();
  static Elements Settle(Elements& body);

  void ParseSyntax(Elements& out, Kind kind);
  void ParsePackage(Elements& out);
  void ParseImport(Elements& out);
  void ParseOption(Elements& out);
  void ParseMessage(Elements& out);
  void ParseExtend(Elements& out);
  // The elements of a body up to and including its closing "}". Empty
  // statements are skipped; `element` parses one element at the current
  // token, or returns false when none can start there (a syntax error
  // expecting `expected`).
  template <class Element>
  void ParseBlock(Elements& body, std::string_view expected, Element element);
  void ParseMessageBody(Elements& body);
  bool ParseMessageElement(Elements& out);
  void ParseField(Elements& out);
  void ParseGroupRest(Node& node, const Token& keyword);
  void ParseMapField(Elements& out);
  void ParseOneof(Elements& out);
  void ParseEnum(Elements& out);
  void ParseEnumValue(Elements& out);
  void ParseReserved(Elements& out);
  void ParseExtensions(Elements& out);
  void ParseRanges(Node& node, bool names);
  void ParseService(Elements& out);
  void ParseRpc(Elements& out);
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
  std::string_view Finish(Pieces& pieces);
  std::string_view Keep(std::string text);  // stored once in file_.texts
  std::string_view ParseDottedName(Token first, std::string_view expected);
  void AddTypeName(Pieces& out, const Token* first, std::string_view expected);
  std::string_view ParseTypeName(std::string_view expected);
  std::string_view ParseOptionName();
  void ParseBracketOptions(Elements* out);
  std::string_view ParseConstant();
  void ParseScalar(std::string_view expected);
  void ParseAggregate();
  void ParseAggregateValue();
  std::string_view ParseStringValue(std::string_view expected);
  std::int64_t ParseInteger(bool allow_minus, std::string_view expected);

  // The source text from the start of `first` to the end of the last token read.
  std::string_view SpanFrom(const Token& first) const;

  File& file_;
  Lexer lex_;
  // Lookahead: a ring of significant tokens, each with the number of comments
  // read before it; those wait in comments_ and are filed when it is taken.
  static constexpr int kLook = 16;
  static constexpr int kKept = 3;  // see Fill
  Token look_[kLook];
  std::uint32_t comments_before_[kLook] = {};
  int head_ = 0;
  int looked_ = 0;
  std::vector<Token> comments_;  // waiting comments from comments_head_ on
  std::size_t comments_head_ = 0;
  const char* last_end_ = nullptr;       // end of the last significant token taken
  bool after_semicolon_ = false;         // the last token passed is a ";"
  std::uint32_t previous_end_line_ = 0;  // last line of the last token passed
  Elements* sink_ = nullptr;             // where comments passed now go; null drops them
  int depth_ = 0;
  std::string_view* lines_ = nullptr;     // the block of file_.lines being filled
  std::size_t lines_used_ = 0;
  std::size_t lines_room_ = 0;
  const std::string_view* newest_ = nullptr;  // first line of the newest run, in lines_
  std::deque<Elements> bodies_;                // scratch lists, one per nesting level
  std::unordered_set<std::string_view> kept_;  // the distinct texts in file_.texts
};

}  // namespace schema
