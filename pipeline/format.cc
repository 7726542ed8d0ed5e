#include "pipeline/format.h"

#include <charconv>
#include <cstring>

namespace pipeline {
namespace {

char* Put(char* at, std::string_view text) {
  // Template pieces and names are short: copied with a few fixed-size moves.
  const char* from = text.data();
  const std::size_t n = text.size();
  if (n >= 8 && n <= 16) {
    std::memcpy(at, from, 8);
    std::memcpy(at + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(at, from, 4);
    std::memcpy(at + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) at[i] = from[i];
  } else {
    std::memcpy(at, from, n);
  }
  return at + n;
}

std::size_t MostBytes(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Text:
      return v.text.size();
    case Value::Kind::Int:
      return 20;  // "-9223372036854775808"
    case Value::Kind::List: {
      std::size_t n = 2 + v.list.size();
      for (std::string_view item : v.list) n += item.size();
      return n;
    }
  }
  return 0;
}

char* PutValue(char* at, const Value& v) {
  switch (v.kind) {
    case Value::Kind::Text:
      return Put(at, v.text);
    case Value::Kind::Int:
      return std::to_chars(at, at + 20, v.number).ptr;
    case Value::Kind::List:
      *at++ = '[';
      for (std::size_t i = 0; i < v.list.size(); ++i) {
        if (i != 0) *at++ = ' ';
        at = Put(at, v.list[i]);
      }
      *at++ = ']';
      return at;
  }
  return at;
}

// Writes the filled template at `to`, which has room for it; returns its end.
char* Fill(char* to, std::string_view tmpl, Values values) {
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
    to = Put(to, std::string_view(from, static_cast<std::size_t>(pct - from)));
    if (next != values.end()) to = PutValue(to, *next++);
    from = at = pct + 2;
  }
  return Put(to, std::string_view(from, static_cast<std::size_t>(end - from)));
}

// Appends `lead` (at most one character), the filled template and `tail`.
void Append(std::string& out, std::string_view lead, std::string_view tmpl, Values values,
            std::string_view tail) {
  std::size_t most = lead.size() + tmpl.size() + tail.size();
  for (const Value& v : values) most += MostBytes(v);
  // A usual line is put together on the stack and appended in one go; a
  // longer one is written in place in room made for the longest result.
  char line[256];
  char* to = line;
  std::size_t start = 0;
  if (most > sizeof line) {
    start = out.size();
    out.resize(start + most);
    to = out.data() + start;
  }
  char* const begin = to;
  to = Put(to, lead);
  to = Fill(to, tmpl, values);
  to = Put(to, tail);
  if (begin == line) {
    out.append(line, to);
  } else {
    out.resize(static_cast<std::size_t>(to - out.data()));
  }
}

}  // namespace

void AppendFormat(std::string& out, std::string_view tmpl, Values values) {
  Append(out, {}, tmpl, values, {});
}

void AppendBlockLine(std::string& out, std::string_view tmpl, Values values) {
  Append(out, " ", tmpl, values, "\n");
}

void AppendFrameLine(std::string& out, std::string_view tmpl, Values values) {
  Append(out, {}, tmpl, values, "\n");
}

}  // namespace pipeline
