/*
 * Works out what the records do not hold directly: counts, indexed access and line positions. The
 * children functions step through a container from its first element, so their cost grows with its
 * size. The node functions go through PositionAt, whose table of line starts is filled on the
 * first request and searched after that.
 */
#include "schema/tree.h"

#include <algorithm>

#include "schema/lexer.h"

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

// `i` must be below size(), as nothing here stops at the end.
Node Children::operator[](std::size_t i) const {
  auto it = begin();
  for (; i > 0; --i) ++it;
  return *it;
}

File::Position File::PositionAt(std::uint32_t offset) const {
  const char* text = source_.data();
  if (line_starts_.empty()) {
    // The first line starts after a byte order mark.
    line_starts_.push_back(source_.view().starts_with("\xEF\xBB\xBF") ? 3 : 0);
    for (std::uint32_t i = 0; i < source_.size(); ++i) {
      if (text[i] == '\n') line_starts_.push_back(i + 1);
    }
  }
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::uint32_t line_start = after == line_starts_.begin() ? line_starts_.front() : after[-1];
  const auto line =
      static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(after - line_starts_.begin(), 1));
  return {line, Columns(text + line_start).At(text + std::max(offset, line_start))};
}

std::uint32_t Node::line() const { return file_->PositionAt(record_->at()).line; }
std::uint32_t Node::column() const { return file_->PositionAt(record_->at()).column; }

std::uint32_t Node::last_line() const {
  // A run's comments stand on the lines one after another, a line of the run
  // on each.
  if (record_->kind() != Kind::Comment) return 0;
  return line() + record_->comment_lines() - 1;
}

}  // namespace schema
