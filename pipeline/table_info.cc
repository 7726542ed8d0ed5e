/*
 * Gathers a message's fields into a fixed array, or into a vector when there are more than 32, and
 * prints their trace lines.
 */
#include "pipeline/table_info.h"

#include "pipeline/console.h"

namespace pipeline {

Fields::Fields(const schema::Node& message) {
  std::size_t n = 0;
  for (const schema::Node f : message.fields()) {
    if (n == kInPlace) {
      // A 33rd field rereads them all from the first, so the range stays contiguous.
      Overflow(message);
      return;
    }
    in_place_.items[n++] = Field{f.name(), f.field_type()};
  }
  size_ = n;
}

void Fields::Overflow(const schema::Node& message) {
  for (const schema::Node f : message.fields()) more_.push_back(Field{f.name(), f.field_type()});
  // Taken only after the last push_back, since growth moves the items.
  data_ = more_.data();
  size_ = more_.size();
}

void TraceFields(Console& out, const Fields& fields) {
  out.Lines([&](Writer& w) {
    for (const Field& f : fields) w.Line<"  Field: %s:%s \n">(f.name, f.type);
  });
}

}  // namespace pipeline
