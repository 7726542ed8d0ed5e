// Filling line templates: "%s" takes the next value's text, "%d" the next
// integer in decimal. Nothing else in a template is special, and values are
// never read as templates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace pipeline {

struct Value {
  enum class Kind : std::uint8_t { Text, Int, List };
  Kind kind;
  union {
    std::string_view text;
    std::int64_t number;
    std::span<const std::string_view> list;  // written as "[a b c]"
  };

  Value(std::string_view t) : kind(Kind::Text), text(t) {}
  Value(const std::string& t) : kind(Kind::Text), text(t) {}
  Value(const char* t) : kind(Kind::Text), text(t) {}
  Value(std::int64_t n) : kind(Kind::Int), number(n) {}
  Value(int n) : kind(Kind::Int), number(n) {}
  Value(std::span<const std::string_view> l) : kind(Kind::List), list(l) {}
};

using Values = std::initializer_list<Value>;

// A template, split where it takes values when the program is compiled: the
// texts around its "%s" and "%d" slots.
class Template {
 public:
  static constexpr std::size_t kMaxSlots = 4;

  consteval Template(const char* text) : Template(std::string_view(text), 0) {}
  consteval Template(std::string_view text) : Template(text, 0) {}

  std::size_t slots() const { return slots_; }
  // The text before slot `i`; piece(slots()) is the text after the last one.
  std::string_view piece(std::size_t i) const { return pieces_[i]; }
  std::size_t fixed_size() const { return fixed_size_; }  // of all pieces

 private:
  constexpr Template(std::string_view text, int) {
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '%' || (text[i + 1] != 's' && text[i + 1] != 'd')) continue;
      if (slots_ == kMaxSlots) throw "a template takes at most kMaxSlots values";
      pieces_[slots_++] = text.substr(from, i - from);
      from = i + 2;
      ++i;
    }
    pieces_[slots_] = text.substr(from);
    for (std::size_t k = 0; k <= slots_; ++k) fixed_size_ += pieces_[k].size();
  }

  std::string_view pieces_[kMaxSlots + 1] = {};
  std::size_t slots_ = 0;
  std::size_t fixed_size_ = 0;
};

// Appends `tmpl` filled with `values` to `out`, a std::string or a
// schema::Bytes. A slot without a value left gives nothing.
template <class Out>
void AppendFormat(Out& out, const Template& tmpl, Values values);

// A block line: one space, the filled template, a line feed.
template <class Out>
void AppendBlockLine(Out& out, const Template& tmpl, Values values);

// A frame line: the filled template and a line feed.
template <class Out>
void AppendFrameLine(Out& out, const Template& tmpl, Values values);

}  // namespace pipeline
