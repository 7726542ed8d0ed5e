#include "to_ts/ts.h"

#include "pipeline/console.h"

void to_ts::Ts::EnumBlock(pipeline::BlockText& block, const schema::Node& e) {
  block.console().Lines([&](pipeline::Writer& w) {
    for (const schema::Node& v : e.children()) {
      if (v.kind() == schema::Kind::EnumValue) w.Line<"Enum Value: Name=%s, Value=%d\n">(v.name(), v.number());
    }
  });
  block.Build([&](pipeline::Writer& w) {
    using pipeline::BlockLine;
    BlockLine<"export enum  %s {">(w, e.name());
    for (const schema::Node& v : e.children()) {
      if (v.kind() == schema::Kind::EnumValue) BlockLine<" %s = %d,">(w, v.name(), v.number());
    }
    BlockLine<"}">(w);
  });
}
