#include "pipeline/table_info.h"

#include "pipeline/console.h"

namespace pipeline {

Fields::Fields(const schema::Node& message) {
  std::size_t n = 0;
  for (const schema::Node f : message.fields()) {
    const Field field{f.name(), f.field_type()};
    if (n < kInPlace) {
      in_place_.items[n] = field;
    } else {
      if (n == kInPlace) more_.assign(in_place_.items, in_place_.items + kInPlace);
      more_.push_back(field);
    }
    ++n;
  }
  size_ = n;
  if (n > kInPlace) data_ = more_.data();
}

void TraceFields(const Fields& fields) {
  Out().Lines([&](Writer& w) {
    for (const Field& f : fields) w.Line<"  Field: %s:%s \n">(f.name, f.type);
  });
}

}  // namespace pipeline
