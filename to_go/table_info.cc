#include "to_go/table_info.h"

template <>
void to_go::EnumGoTableInfo::Init(const schema::Node& e) {
  p = e;
  file_content.Build([&](pipeline::Writer& w) {
    if (e.has_comment()) WLine<"//%s">(w, e.comment());
    WLine<"type %s int32">(w, e.name());
    WLine<"const (">(w);
    for (const schema::Node& v : e.children()) {
      if (v.kind() == schema::Kind::EnumValue) WLine<" %s %s = %d">(w, v.name(), e.name(), v.number());
    }
    WLine<" )">(w);
  });
}

template <>
void to_go::ClassGoTableInfo::DoData(const schema::Node& msg) {
  const pipeline::Fields fields(msg);
  pipeline::TraceFields(file_content.console(), fields);
  file_content.Build([&](pipeline::Writer& w) {
    WLine<"type %s struct {">(w, msg.name());
    for (const pipeline::Field& f : fields) {
      const to_go::GoType t = GetOTypeByPbType(f.type);
      if (t.isp) {
        WLine<" %s   *%s">(w, f.name, t.otype);
      } else {
        WLine<" %s   %s">(w, f.name, t.otype);
      }
    }
    WLine<"}">(w);
  });
}
