/*
 * Lists an enum's values on the console and builds its TypeScript block from the same children.
 */
#include "to_ts/ts.h"

#include "pipeline/console.h"

template <>
void to_ts::EnumTsTableInfo::Init(const schema::Node& e) {
  p = e;
  file_content.console().Lines([&](pipeline::Writer& w) {
    for (const schema::Node& v : e.children()) {
      if (v.kind() == schema::Kind::EnumValue) w.Line<"Enum Value: Name=%s, Value=%d\n">(v.name(), v.number());
    }
  });
  file_content.Build([&](pipeline::Writer& w) {
    WLine<"export enum  %s {">(w, e.name());
    for (const schema::Node& v : e.children()) {
      // The number is written out because TypeScript would otherwise count up from the previous
      // member.
      if (v.kind() == schema::Kind::EnumValue) WLine<" %s = %d,">(w, v.name(), v.number());
    }
    WLine<"}">(w);
  });
}
