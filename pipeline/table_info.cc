#include "pipeline/table_info.h"

#include "pipeline/console.h"

namespace pipeline {

Fields::Fields(const schema::Node& message) {
  for (const schema::Node& f : message.children()) {
    if (f.kind() != schema::Kind::Field) continue;
    if (size_ == kInPlace) more_.assign(in_place_.items, in_place_.items + kInPlace);
    const Field field{f.name(), f.type()};
    if (size_ < kInPlace) {
      in_place_.items[size_] = field;
    } else {
      more_.push_back(field);
    }
    ++size_;
  }
  if (size_ > kInPlace) data_ = more_.data();
}

void TraceFields(const Fields& fields) {
  Out().Lines([&](Writer& w) {
    for (const Field& f : fields) w.Line<"  Field: %s:%s \n">(f.name, f.type);
  });
}

}  // namespace pipeline
