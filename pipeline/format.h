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
  std::string_view text;
  std::int64_t number = 0;
  std::span<const std::string_view> list;  // written as "[a b c]"

  Value(std::string_view t) : kind(Kind::Text), text(t) {}
  Value(const std::string& t) : kind(Kind::Text), text(t) {}
  Value(const char* t) : kind(Kind::Text), text(t) {}
  Value(std::int64_t n) : kind(Kind::Int), number(n) {}
  Value(int n) : kind(Kind::Int), number(n) {}
  Value(std::span<const std::string_view> l) : kind(Kind::List), list(l) {}
};

using Values = std::initializer_list<Value>;

// Appends `tmpl` filled with `values` to `out`.
void AppendFormat(std::string& out, std::string_view tmpl, Values values);

// A block line: one space, the filled template, a line feed.
void AppendBlockLine(std::string& out, std::string_view tmpl, Values values);

// A frame line: the filled template and a line feed.
void AppendFrameLine(std::string& out, std::string_view tmpl, Values values);

}  // namespace pipeline
