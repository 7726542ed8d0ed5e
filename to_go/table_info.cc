/*
 * Builds the Go block for one enum: an int32 type, then its values as typed constants.
 */
#include "to_go/go.h"

template <>
void to_go::EnumGoTableInfo::Init(const schema::Node& e) {
  p = e;
  file_content.Build([&](pipeline::Writer& w) {
    if (e.has_comment()) WLine<"//%s">(w, e.comment());
    WLine<"type %s int32">(w, e.name());
    WLine<"const (">(w);
    for (const schema::Node& v : e.children()) {
      // Without the type name, Go would leave the constant untyped.
      if (v.kind() == schema::Kind::EnumValue) WLine<" %s %s = %d">(w, v.name(), e.name(), v.number());
    }
    WLine<" )">(w);
  });
}
