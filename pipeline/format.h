// Lines made from templates: "%s" takes the next value's text, "%d" the next
// integer in decimal, with a minus sign when it is negative. A list of texts
// given for "%s" is written "[", the texts separated by single spaces, "]".
// Nothing else in a template is special, and values are never read as
// templates.
//
// A template is a text given where the program is compiled, split there at
// its "%s" and "%d", so filling one is a row of appends: the fixed pieces,
// and each value by the append of its type. Lines are written in two passes
// over the code that makes them (Write): the first adds up the most bytes
// each can take, the second writes them into room made once for all.
#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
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

  // The text before slot `i`; piece(slots) is the text after the last one.
  constexpr std::string_view piece(std::size_t i) const { return {text + begin[i], end[i] - begin[i]}; }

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

// Writes into room made beforehand; nothing is checked.
class Room {
 public:
  explicit Room(char* at) : at_(at) {}
  char* at() const { return at_; }
  void Put(std::string_view text) {
    const std::size_t n = text.size();
    const char* from = text.data();
    // Names and types are short: copied here, in two loads that may
    // overlap, instead of by a call.
    if (n >= 8 && n <= 16) {
      Copy<8>(at_, from);
      Copy<8>(at_ + n - 8, from + n - 8);
    } else if (n >= 4 && n < 8) {
      Copy<4>(at_, from);
      Copy<4>(at_ + n - 4, from + n - 4);
    } else if (n > 0 && n < 4) {
      at_[0] = from[0];
      at_[n / 2] = from[n / 2];
      at_[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(at_, from, n);
    }
    at_ += n;
  }
  void Put(std::int64_t number) { at_ = std::to_chars(at_, at_ + 20, number).ptr; }
  void Put(TextList list);

 private:
  template <std::size_t n>
  static void Copy(char* to, const char* from) {
    char bytes[n];
    std::memcpy(bytes, from, n);
    std::memcpy(to, bytes, n);
  }
  char* at_;
};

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

// The two passes of Write.
class Writer {
 public:
  // Adds a filled template: its size in the first pass, its text in the second.
  template <Template tmpl, class... V>
  void Line(const V&... values) {
    static_assert(sizeof...(V) == tmpl.slots, "a template takes as many values as it has slots");
    static_assert(Fits<tmpl, V...>(std::index_sequence_for<V...>{}), "%d takes an integer, %s a text or a list");
    if (room_ == nullptr) {
      most_ += tmpl.fixed + (MostBytes(Value(values)) + ... + 0);
      return;
    }
    Put<tmpl>(std::index_sequence_for<V...>{}, values...);
  }

 private:
  template <class Text, class F>
  friend void Write(Text& text, F&& lines);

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
  template <Template tmpl, std::size_t... i, class... V>
  void Put(std::index_sequence<i...>, const V&... values) {
    ((room_->Put(tmpl.piece(i)), room_->Put(Value(values))), ...);
    room_->Put(tmpl.piece(tmpl.slots));
  }

  std::size_t most_ = 0;
  Room* room_ = nullptr;
};

// Appends to `text` (a std::string or a schema::Bytes) what `lines` writes:
// `lines` is called twice with a Writer, and must add the same lines each
// time.
template <class Text, class F>
void Write(Text& text, F&& lines) {
  Writer writer;
  lines(writer);
  const std::size_t start = text.size();
  // The room grows to powers of two, as it does a byte at a time: a large
  // text then moves to room of its own when it reaches that size, instead
  // of being copied on the way (which held a few more megabytes at the peak).
  text.reserve(std::bit_ceil(start + writer.most_));
  text.resize(start + writer.most_);
  Room room(text.data() + start);
  writer.room_ = &room;
  lines(writer);
  text.resize(static_cast<std::size_t>(room.at() - text.data()));
}

// A block line: one space, the filled template, a line feed.
template <Template tmpl, class... V>
void BlockLine(Writer& w, const V&... values) {
  w.Line<AsLine<true, tmpl>()>(values...);
}

// A frame line: the filled template and a line feed.
template <Template tmpl, class... V>
void FrameLine(Writer& w, const V&... values) {
  w.Line<AsLine<false, tmpl>()>(values...);
}

}  // namespace pipeline
