#include <algorithm>

#include "schema/lexer.h"
#include "schema/tree.h"

namespace schema {

std::size_t Children::size() const {
  std::size_t n = 0;
  for (auto it = begin(); it != end(); ++it) ++n;
  return n;
}

Node Children::back() const {
  Node last;
  for (Node n : *this) last = n;
  return last;
}

Node Children::operator[](std::size_t i) const {
  auto it = begin();
  for (; i > 0; --i) ++it;
  return *it;
}

File::Position File::PositionAt(std::uint32_t offset) const {
  if (positions_.empty()) {
    Lexer lexer(source_);
    Columns columns(lexer.begin());
    Token t;
    do {
      lexer.Next(t);
      const std::uint32_t end_line = t.IsComment() ? t.end_line : t.line;
      positions_.push_back({static_cast<std::uint32_t>(t.text - source_.data()), t.line, columns.At(t.text), end_line});
    } while (t.kind != Tok::End);
  }
  auto found = std::lower_bound(positions_.begin(), positions_.end(), offset,
                                [](const Position& p, std::uint32_t at) { return p.offset < at; });
  if (found == positions_.end()) return positions_.back();
  return *found;
}

std::uint32_t Node::line() const { return file_->PositionAt(record_->at).line; }
std::uint32_t Node::column() const { return file_->PositionAt(record_->at).column; }

std::uint32_t Node::last_line() const {
  if (record_->kind() != Kind::Comment) return 0;
  return file_->PositionAt(record_->name).end_line;
}

}  // namespace schema
