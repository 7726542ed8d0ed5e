// Entry names of the input directory.
#pragma once

#include <string>
#include <string_view>

namespace pipeline {

// The extension is the text from the last "." to the end; a "/" met first,
// or no dot at all, means there is none. Only ".proto" exactly is a schema.
bool HasProtoExtension(std::string_view name);

// The entry name without its final ".proto": a.protobuf.proto gives
// a.protobuf, x.proto.proto gives x.proto, ".proto" gives "". A part of
// `name`.
std::string_view BaseName(std::string_view name);

}  // namespace pipeline
