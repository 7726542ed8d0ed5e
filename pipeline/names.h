// Entry names of the input directory.
#pragma once

#include <string>
#include <string_view>
#include <cstdint>
#include <memory>
#include <vector>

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
// output saved later replaces the other. Each name is kept as its hash and a
// view of its entry name, in a table of its own: no text is copied, so that
// a run with no such outputs pays a hash and a look-up per schema.
class OutputsIgnoringCase {
 public:
  // The outputs go to `folder` ("./Protocal_java") and end in `extension`.
  OutputsIgnoringCase(std::string_view folder, std::string_view extension) : folder_(folder), extension_(extension) {}

  // After the output of the schema `schema` (its path), listed as `name`, was
  // saved: a warning on `diagnostics` when an earlier output of the run is
  // the same file where names ignore case. `name` must stay where it is
  // while this object is used (it is the listing's). Memory that runs out
  // leaves the check out.
  void Saved(std::string_view name, std::string_view schema, Diagnostics& diagnostics);
  // Room for the names of `count` outputs, made at once.
  void Reserve(std::size_t count);

 private:
  // A slot of the table: the low half of a name's hash, and which name it
  // is (1 + its place in names_; 0: a free slot). Eight bytes with no
  // constructor, so that a new table is one block of zeros.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t entry;
  };
  // The slot of the name whose output is `base` ignoring case (its hash
  // `hash`), or the free slot where it goes.
  Slot& Find(std::string_view base, std::uint32_t hash);
  void Grow(std::size_t size);

  std::string_view folder_;
  std::string_view extension_;
  std::vector<std::string_view> names_;  // the entry names, in the order saved
  std::unique_ptr<Slot[]> slots_;        // a power of two of them, at most half taken
  std::size_t slot_count_ = 0;
};

}  // namespace pipeline
