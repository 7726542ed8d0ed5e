// Entry names of the input directory.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace pipeline {

// The extension is the text from the last "." to the end; a "/" met first,
// or no dot at all, means there is none. Only ".proto" exactly is a schema.
bool HasProtoExtension(std::string_view name);

// The entry name without its final ".proto": a.protobuf.proto gives
// a.protobuf, x.proto.proto gives x.proto, ".proto" gives "". A part of
// `name`.
std::string_view BaseName(std::string_view name);

class Diagnostics;

// The names of a run's outputs as a system whose names ignore case sees them
// (Windows, macOS): there Item.java and item.java are one file, and the
// output saved later replaces the other.
class OutputsIgnoringCase {
 public:
  // The outputs go to `folder` ("./Protocal_java") and end in `extension`.
  OutputsIgnoringCase(std::string_view folder, std::string_view extension) : folder_(folder), extension_(extension) {}

  // After the output named `base` and the extension, of the schema
  // `schema`, was saved: a warning on `diagnostics` when an earlier output of
  // the run is the same file where names ignore case. Memory that runs out
  // leaves the check out.
  void Saved(std::string_view base, std::string_view schema, Diagnostics& diagnostics);

 private:
  std::string_view folder_;
  std::string_view extension_;
  std::unordered_map<std::string, std::string> schemas_;  // by the name in lower case (ASCII)
  std::string key_;
};

}  // namespace pipeline
