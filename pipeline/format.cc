#include "pipeline/format.h"

#include <charconv>

namespace pipeline {
namespace {

void AppendInt(std::string& out, std::int64_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

void AppendValue(std::string& out, const Value& v) {
  switch (v.kind) {
    case Value::Kind::Text:
      out.append(v.text);
      break;
    case Value::Kind::Int:
      AppendInt(out, v.number);
      break;
    case Value::Kind::List:
      out.push_back('[');
      for (std::size_t i = 0; i < v.list.size(); ++i) {
        if (i != 0) out.push_back(' ');
        out.append(v.list[i]);
      }
      out.push_back(']');
      break;
  }
}

}  // namespace

void AppendFormat(std::string& out, std::string_view tmpl, Values values) {
  const Value* next = values.begin();
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < tmpl.size(); ++i) {
    if (tmpl[i] != '%' || (tmpl[i + 1] != 's' && tmpl[i + 1] != 'd')) continue;
    out.append(tmpl.substr(start, i - start));
    if (next != values.end()) AppendValue(out, *next++);
    start = i + 2;
    ++i;
  }
  out.append(tmpl.substr(start));
}

void AppendBlockLine(std::string& out, std::string_view tmpl, Values values) {
  out.push_back(' ');
  AppendFormat(out, tmpl, values);
  out.push_back('\n');
}

void AppendFrameLine(std::string& out, std::string_view tmpl, Values values) {
  AppendFormat(out, tmpl, values);
  out.push_back('\n');
}

}  // namespace pipeline
