// The schema tree: the parsed declarations of one .proto file, in source order.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace schema {

enum class Kind : std::uint8_t {
  Syntax,          // syntax = "proto3";       name: the quoted value
  Edition,         // edition = "2023";        name: the quoted value
  Package,         // package a.b;             name: dotted name, white space removed
  Import,          // import [public|weak|option] "x.proto";  name: the path; type: the modifier
  Option,          // option x = v; also a bracket option of an enum value.  name: option name
                   //   (white space removed); type: the value as written
  Message,         // name; children
  Extend,          // extend T { ... }         name: T as written (white space removed); children
  Enum,            // name; leading comment; children
  EnumValue,       // name (dots kept), number; children: its bracket options
  Field,           // an ordinary field: name, type (type text), number
  MapField,        // map<K, V> name = n;      name, type: the "map<K,V>" text
  Oneof,           // name; children: fields, groups, options, comments
  Group,           // proto2 group: name; children (its body)
  ExtensionRange,  // extensions 1 to max;      name: the ranges as written
  Reserved,        // reserved 1, 2 to 5, "x";  name: the ranges and names as written
  Service,         // name; children: rpcs, options, comments
  Rpc,             // name; type: "(A) returns (B)" as written; children: options of its body
  Comment,         // a comment run: line, last_line, comment lines
};

// One element of the tree. Texts are views into the file's source or into
// File::texts; they stay valid as long as the File lives.
struct Node {
  Kind kind{};
  bool has_comment = false;  // Comment: always; declarations: has a leading comment
  bool block_style = false;  // Comment: the run holds a block comment
  std::uint32_t line = 0;    // 1-based line of the element's first token
  std::uint32_t column = 0;  // 1-based column (in code points) of that token
  std::uint32_t last_line = 0;  // Comment: the last source line the run spans
  std::string_view name;
  std::string_view type;      // Field, MapField: the type text (Import, Option, Rpc: see Kind)
  std::int64_t number = 0;    // EnumValue, Field, MapField, Group: the number
  std::span<const std::string_view> comment;  // Comment: its lines; others: leading comment lines
  std::vector<Node> children;
};

// The text of a schema file, followed in memory by a NUL that is not part of
// it. Its bytes are filled by the reader without being cleared first.
class Source {
 public:
  Source() = default;
  explicit Source(std::string_view text);

  // Makes room for `capacity` bytes, keeping the first size() of them.
  void Reserve(std::size_t capacity);
  // Where bytes from size() on are written; room up to the reserved capacity.
  char* end() { return bytes_.get() + size_; }
  std::size_t capacity() const { return capacity_; }
  // Sets the size after bytes were written (at most the capacity) and ends
  // the text with its NUL.
  void Resize(std::size_t size);

  const char* data() const { return bytes_ != nullptr ? bytes_.get() : ""; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data(), size_}; }
  operator std::string_view() const { return view(); }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes of text that fit, the NUL not counted
};

struct File {
  Source source;                   // the whole input; never modified after parsing starts
  std::deque<std::string> texts;   // texts that had to be rebuilt (white space removed)
  std::vector<std::unique_ptr<std::string_view[]>> lines;  // where the comment lines are kept
  std::vector<Node> elements;      // top-level elements in source order
};

}  // namespace schema
