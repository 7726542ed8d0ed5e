// The grammar's words: which one a name is.
#include <cstring>

#include "schema/lexer.h"

namespace schema {

namespace {

// N counts the literal's closing NUL, so "to" has N = 3 and two bytes are compared. `s` needs no
// NUL of its own, but must have N - 1 readable bytes.
template <std::size_t N>
bool SameWord(const char* s, const char (&word)[N]) {
  return std::memcmp(s, word, N - 1) == 0;
}

// WordOf for a name of the shape of one of the grammar's words (a word added
// here is added to kWords too).
inline Word WordOfShaped(const char* s, std::uint32_t n) {
  // Choosing by length first makes each comparison cover the whole name: "maps" goes to case 4 and
  // is never taken for "map".
  switch (n) {
    case 2:
      return SameWord(s, "to") ? Word::To : Word::Plain;
    case 3:
      if (SameWord(s, "map")) return Word::Map;
      if (SameWord(s, "max")) return Word::Max;
      if (SameWord(s, "rpc")) return Word::Rpc;
      return Word::Plain;
    case 4:
      if (SameWord(s, "enum")) return Word::Enum;
      if (SameWord(s, "weak")) return Word::Weak;
      return Word::Plain;
    case 5:
      if (SameWord(s, "group")) return Word::Group;
      if (SameWord(s, "oneof")) return Word::Oneof;
      if (SameWord(s, "local")) return Word::Local;
      return Word::Plain;
    case 6:
      // The first letter leaves at most two words to compare.
      switch (s[0]) {
        case 'o':
          return SameWord(s, "option") ? Word::Option : Word::Plain;
        case 'i':
          return SameWord(s, "import") ? Word::Import : Word::Plain;
        case 's':
          if (SameWord(s, "syntax")) return Word::Syntax;
          return SameWord(s, "stream") ? Word::Stream : Word::Plain;
        case 'e':
          if (SameWord(s, "extend")) return Word::Extend;
          return SameWord(s, "export") ? Word::Export : Word::Plain;
        case 'p':
          return SameWord(s, "public") ? Word::Public : Word::Plain;
        default:
          return Word::Plain;
      }
    case 7:
      switch (s[0]) {
        case 'm':
          return SameWord(s, "message") ? Word::Message : Word::Plain;
        case 'p':
          return SameWord(s, "package") ? Word::Package : Word::Plain;
        case 's':
          return SameWord(s, "service") ? Word::Service : Word::Plain;
        case 'r':
          return SameWord(s, "returns") ? Word::Returns : Word::Plain;
        case 'e':
          return SameWord(s, "edition") ? Word::Edition : Word::Plain;
        default:
          return Word::Plain;
      }
    case 8:
      // Of the words of eight letters only "optional" starts with 'o'; the others share "re" and
      // are compared in turn.
      if (s[0] == 'o') return SameWord(s, "optional") ? Word::Optional : Word::Plain;
      if (SameWord(s, "repeated")) return Word::Repeated;
      if (SameWord(s, "required")) return Word::Required;
      return SameWord(s, "reserved") ? Word::Reserved : Word::Plain;
    case 10:
      return SameWord(s, "extensions") ? Word::Extensions : Word::Plain;
    default:
      return Word::Plain;
  }
}

}  // namespace

// A name that fails the shape test is Plain without any comparison, so a word added to the switch
// is found here only if HasWordShape accepts it too.
Word WordOf(const char* s, std::uint32_t n) {
  return HasWordShape(s, n) ? WordOfShaped(s, n) : Word::Plain;
}

// Calls WordOfShaped directly, without the shape test that WordOf makes. The name is the bytes
// from `at` up to, not including, `end`; one that matches no word still becomes an Ident token,
// with Word::Plain.
void Lexer::LexWordShapedName(Token& t, const char* at, const char* end) {
  Take(t, Tok::Ident, at, end, {.word = WordOfShaped(at, static_cast<std::uint32_t>(end - at))});
}

}  // namespace schema
