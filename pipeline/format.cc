#include "pipeline/format.h"

#include <charconv>
#include <cstring>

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
  const char* from = tmpl.data();
  const char* const end = from + tmpl.size();
  const char* at = from;
  while (end - at >= 2) {
    const void* found = std::memchr(at, '%', static_cast<std::size_t>(end - at - 1));
    if (found == nullptr) break;
    const char* pct = static_cast<const char*>(found);
    if (pct[1] != 's' && pct[1] != 'd') {
      at = pct + 1;
      continue;
    }
    out.append(from, pct);
    if (next != values.end()) AppendValue(out, *next++);
    from = at = pct + 2;
  }
  out.append(from, end);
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
