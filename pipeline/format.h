// Lines made from templates: "%s" takes the next value's text, "%d" the next
// integer in decimal, with a minus sign when it is negative. A list of texts
// given for "%s" is written "[", the texts separated by single spaces, "]".
// Nothing else in a template is special, and values are never read as
// templates.
//
// A template is a text given where the program is compiled, split there at
// its "%s" and "%d", so filling one is a row of appends: the fixed pieces,
// and each value by the append of its type, into room made for the line.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pipeline {

// A list of texts for "%s".
using TextList = std::span<const std::string_view>;

template <std::size_t N>
struct Template {
  static constexpr std::size_t kMaxSlots = 4;

  consteval Template(const char (&source)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = source[i];
    std::size_t from = 0;
    for (std::size_t i = 0; i + 2 < N; ++i) {
      if (text[i] != '%' || (text[i + 1] != 's' && text[i + 1] != 'd')) continue;
      if (slots == kMaxSlots) throw "a template takes at most kMaxSlots values";
      kind[slots] = text[i + 1];
      begin[slots] = from;
      end[slots++] = i;
      from = i + 2;
      ++i;
    }
    begin[slots] = from;
    end[slots] = N - 1;
    for (std::size_t k = 0; k <= slots; ++k) fixed += end[k] - begin[k];
  }

  char text[N] = {};
  std::size_t slots = 0;
  char kind[kMaxSlots] = {};  // 's' or 'd'
  std::size_t begin[kMaxSlots + 1] = {};
  std::size_t end[kMaxSlots + 1] = {};
  std::size_t fixed = 0;  // bytes of all pieces
};

// `tmpl` ended by a line feed, with one space before it when `space` is set.
template <bool space, Template tmpl>
consteval auto AsLine() {
  constexpr std::size_t n = sizeof(tmpl.text) + (space ? 2 : 1);
  char text[n] = {};
  std::size_t k = 0;
  if (space) text[k++] = ' ';
  for (std::size_t i = 0; i + 1 < sizeof(tmpl.text); ++i) text[k++] = tmpl.text[i];
  text[k] = '\n';
  return Template<n>(text);
}

// Appends of one value into room made beforehand, each giving where the
// next byte goes; nothing is checked.
template <std::size_t n>
void CopyBytes(char* to, const char* from) {
  char bytes[n];
  std::memcpy(bytes, from, n);
  std::memcpy(to, bytes, n);
}
inline char* Put(char* at, std::string_view text) {
  const std::size_t n = text.size();
  const char* from = text.data();
  // Names and types are short: copied here, in two loads that may
  // overlap, instead of by a call.
  if (n >= 8 && n <= 16) {
    CopyBytes<8>(at, from);
    CopyBytes<8>(at + n - 8, from + n - 8);
  } else if (n >= 4 && n < 8) {
    CopyBytes<4>(at, from);
    CopyBytes<4>(at + n - 4, from + n - 4);
  } else if (n >= 2 && n < 4) {
    CopyBytes<2>(at, from);
    CopyBytes<2>(at + n - 2, from + n - 2);
  } else if (n == 1) {
    at[0] = from[0];
  } else if (n > 16) {
    std::memcpy(at, from, n);
  }
  return at + n;
}
inline char* Put(char* at, std::int64_t number) { return std::to_chars(at, at + 20, number).ptr; }
char* Put(char* at, TextList list);

// The most bytes a value takes.
inline std::size_t MostBytes(std::string_view text) { return text.size(); }
inline std::size_t MostBytes(std::int64_t) { return 20; }  // "-9223372036854775808"
std::size_t MostBytes(TextList list);

template <class V>
constexpr char KindOf() {
  if constexpr (std::is_integral_v<V>) {
    return 'd';
  } else {
    static_assert(std::is_convertible_v<const V&, std::string_view> || std::is_convertible_v<const V&, TextList>,
                  "a value is a text, a list of texts or an integer");
    return 's';
  }
}

// Writes the lines of one Write call into its text, line by line: a line
// first makes sure of room for the most bytes it can take (its fixed pieces
// and the sizes of its values), then is written there.
class Writer {
 public:
  // Adds a filled template.
  template <Template tmpl, class... V>
  void Line(const V&... values) {
    static_assert(sizeof...(V) == tmpl.slots, "a template takes as many values as it has slots");
    static_assert(Fits<tmpl, V...>(std::index_sequence_for<V...>{}), "%d takes an integer, %s a text or a list");
    const std::size_t most = tmpl.fixed + (MostBytes(Value(values)) + ... + 0);
    if (static_cast<std::size_t>(end_ - at_) < most) grow_(*this, most);
    at_ = Fill<tmpl>(at_, std::index_sequence_for<V...>{}, values...);
  }

 private:
  template <class Text, class F>
  friend void Write(Text& text, F&& lines);
  template <class Text>
  friend struct TextRoom;

  template <Template tmpl, class... V, std::size_t... i>
  static constexpr bool Fits(std::index_sequence<i...>) {
    return ((tmpl.kind[i] == KindOf<V>()) && ...);
  }
  // Values as their append takes them.
  template <class V>
  static auto Value(const V& v) {
    if constexpr (std::is_integral_v<V>) {
      return static_cast<std::int64_t>(v);
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
      return std::string_view(v);
    } else {
      return TextList(v);
    }
  }
  // The pieces and values of a line, written from `at` on (a value kept
  // apart from the Writer, so that writing a byte does not make the
  // compiler read it again).
  template <Template tmpl, std::size_t... i, class... V>
  static char* Fill(char* at, std::index_sequence<i...>, const V&... values) {
    ((at = Piece<tmpl, i>(at), at = Put(at, Value(values))), ...);
    return Piece<tmpl, tmpl.slots>(at);
  }
  // The text before slot `i`; piece `slots` is the text after the last one.
  template <Template tmpl, std::size_t i>
  static char* Piece(char* at) {
    constexpr std::size_t n = tmpl.end[i] - tmpl.begin[i];
    std::memcpy(at, tmpl.text + tmpl.begin[i], n);
    return at + n;
  }

  char* at_ = nullptr;   // where the next byte goes
  char* end_ = nullptr;  // where the room ends
  void* text_ = nullptr;
  void (*grow_)(Writer&, std::size_t most) = nullptr;
};

// The room of a text that a Writer writes into: a std::string, whose room is
// made part of it, or a schema::Bytes, whose room lies past its size.
template <class Text>
struct TextRoom {
  static constexpr std::size_t kFirstRoom = 256;
  static Text& Of(Writer& w) { return *static_cast<Text*>(w.text_); }
  static std::size_t Used(Writer& w) { return static_cast<std::size_t>(w.at_ - Of(w).data()); }
  // Gives the room after the first `used` bytes to `w`, for at least `most`.
  static void Open(Writer& w, std::size_t used, std::size_t most) {
    Text& text = Of(w);
    // The room grows to powers of two, as it does a byte at a time: a large
    // text then moves to room of its own when it reaches that size, instead
    // of being copied on the way (which held a few more megabytes at the peak).
    // Short texts (a path, the head of a file) get their room at once.
    text.resize(used);
    if (used + most > text.capacity()) text.reserve(std::bit_ceil(std::max(used + most, kFirstRoom)));
    if constexpr (std::is_same_v<Text, std::string>) text.resize(text.capacity());
    w.at_ = text.data() + used;
    w.end_ = text.data() + text.capacity();
  }
  static void Grow(Writer& w, std::size_t most) { Open(w, Used(w), most); }
  static void Close(Writer& w) { Of(w).resize(Used(w)); }
};

// Appends to `text` (a std::string or a schema::Bytes) what `lines` writes
// with the Writer it is called with.
template <class Text, class F>
void Write(Text& text, F&& lines) {
  using Into = TextRoom<Text>;
  Writer writer;
  writer.text_ = &text;
  writer.grow_ = &Into::Grow;
  Into::Open(writer, text.size(), 0);
  // The text ends where the last line ends, also when a line finds no room.
  struct Closing {
    Writer& w;
    ~Closing() { Into::Close(w); }
  } closing{writer};
  lines(writer);
}

// A block line: one space, the filled template, a line feed.
template <Template tmpl, class... V>
void BlockLine(Writer& w, const V&... values) {
  w.Line<AsLine<true, tmpl>()>(values...);
}

// Lines one after the other, as one template.
template <Template... lines>
consteval auto Joined() {
  constexpr std::size_t n = ((sizeof(lines.text) - 1) + ... + 0) + 1;
  char text[n] = {};
  std::size_t k = 0;
  const auto add = [&](const auto& line) {
    for (std::size_t i = 0; i + 1 < sizeof(line.text); ++i) text[k++] = line.text[i];
  };
  (add(lines), ...);
  return Template<n>(text);
}

// Block lines without values, one after the other: written in one step.
template <Template... tmpls>
void BlockLines(Writer& w) {
  static_assert(((tmpls.slots == 0) && ...), "lines written in one step take no values");
  w.Line<Joined<AsLine<true, tmpls>()...>()>();
}

// A frame line: the filled template and a line feed.
template <Template tmpl, class... V>
void FrameLine(Writer& w, const V&... values) {
  w.Line<AsLine<false, tmpl>()>(values...);
}

}  // namespace pipeline
