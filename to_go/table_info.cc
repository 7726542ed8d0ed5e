#include "to_go/go.h"

void to_go::Go::EnumBlock(pipeline::BlockText& block, const schema::Node& e) {
  block.Build([&](pipeline::Writer& w) {
    using pipeline::BlockLine;
    if (e.has_comment()) BlockLine<"//%s">(w, e.comment());
    BlockLine<"type %s int32">(w, e.name());
    BlockLine<"const (">(w);
    for (const schema::Node& v : e.children()) {
      if (v.kind() == schema::Kind::EnumValue) BlockLine<" %s %s = %d">(w, v.name(), e.name(), v.number());
    }
    BlockLine<" )">(w);
  });
}
