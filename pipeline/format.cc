#include "pipeline/format.h"

#include <charconv>
#include <cstring>
#include <string>

#include "schema/storage.h"

namespace pipeline {
namespace {

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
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

// Appends `lead`, the filled template and `tail`; a zero character is none.
// The line is written in place, in room made for the longest result.
template <class Out>
void Append(Out& out, char lead, const Template& tmpl, Values values, char tail) {
  std::size_t most = tmpl.fixed_size() + 2;
  for (const Value& v : values) most += MostBytes(v);
  const std::size_t start = out.size();
  out.resize(start + most);
  char* to = out.data() + start;
  if (lead != '\0') *to++ = lead;
  const Value* next = values.begin();
  for (std::size_t i = 0; i < tmpl.slots(); ++i) {
    to = Put(to, tmpl.piece(i));
    if (next != values.end()) to = PutValue(to, *next++);
  }
  to = Put(to, tmpl.piece(tmpl.slots()));
  if (tail != '\0') *to++ = tail;
  out.resize(static_cast<std::size_t>(to - out.data()));
}

}  // namespace

template <class Out>
void AppendFormat(Out& out, const Template& tmpl, Values values) {
  Append(out, '\0', tmpl, values, '\0');
}

template <class Out>
void AppendBlockLine(Out& out, const Template& tmpl, Values values) {
  Append(out, ' ', tmpl, values, '\n');
}

template <class Out>
void AppendFrameLine(Out& out, const Template& tmpl, Values values) {
  Append(out, '\0', tmpl, values, '\n');
}

template void AppendFormat(std::string&, const Template&, Values);
template void AppendBlockLine(std::string&, const Template&, Values);
template void AppendFrameLine(std::string&, const Template&, Values);
template void AppendFormat(schema::Bytes&, const Template&, Values);
template void AppendBlockLine(schema::Bytes&, const Template&, Values);
template void AppendFrameLine(schema::Bytes&, const Template&, Values);

}  // namespace pipeline
