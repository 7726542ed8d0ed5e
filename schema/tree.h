// The schema tree: the parsed declarations of one .proto file, in source order.
#pragma once

#include <cstdint>
#include <forward_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schema/chars.h"
#include "schema/storage.h"

namespace schema {

enum class Kind : std::uint8_t {
  Syntax,          // syntax = "proto3";       name: the quoted value
  Edition,         // edition = "2023";        name: the quoted value
  Package,         // package a.b;             name: dotted name, white space removed
  Import,          // import [public|weak|option] "x.proto";  name: the path; value: the modifier
  Option,          // option x = v; also a bracket option of an enum value.  name: option name
                   //   (white space removed); value: the value as written
  Message,         // name; children
  Extend,          // extend T { ... }         name: T as written (white space removed); children
  Enum,            // name; leading comment; children
  EnumValue,       // name (dots kept), number; children: its bracket options
  Field,           // an ordinary field: name, type (type text), number
  MapField,        // map<K, V> name = n;      name, type: the "map<K,V>" text
  Oneof,           // name; children: fields, groups, options, comments
  Group,           // proto2 group: name, number; children (its body)
  ExtensionRange,  // extensions 1 to max;      name: the ranges as written
  Reserved,        // reserved 1, 2 to 5, "x";  name: the ranges and names as written
  Service,         // name; children: rpcs, options, comments
  Rpc,             // name; signature: "(A) returns (B)" as written; children: options of its body
  Comment,         // a comment run: its comment lines
};

// Kinds whose elements hold others.
constexpr bool IsContainer(Kind kind) {
  constexpr unsigned kContainers = 1u << unsigned(Kind::Message) | 1u << unsigned(Kind::Extend) |
                                   1u << unsigned(Kind::Enum) | 1u << unsigned(Kind::EnumValue) |
                                   1u << unsigned(Kind::Oneof) | 1u << unsigned(Kind::Group) |
                                   1u << unsigned(Kind::Service) | 1u << unsigned(Kind::Rpc);
  return (kContainers >> unsigned(kind)) & 1u;
}

// A text of the tree: bytes of the schema text, or, with the top bit of
// `offset` set, the text at that index among those the parser had to rebuild
// (white space taken out of a dotted name, escapes of a string decoded).
struct Text {
  static constexpr std::uint32_t kRebuilt = 1u << 31;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;

  static Text Rebuilt(std::uint32_t index, std::uint32_t size) { return {kRebuilt | index, size}; }
  static bool IsRebuilt(std::uint32_t offset) { return offset & kRebuilt; }
  bool IsRebuilt() const { return IsRebuilt(offset); }
  // A rebuilt text: its index among the rebuilt texts.
  static std::uint32_t RebuiltIndex(std::uint32_t offset) { return offset & ~kRebuilt; }
};

// One element as it is stored. All elements of a file sit in one array in
// visit order (depth-first, pre-order, source order), so a walk is a scan and
// a container's elements are the ones after it, up to its end. Five words
// per element keep the array small: a dense schema has one element for every
// twenty bytes of text. Every element has its position, kind, flags and name;
// the last two words hold, by kind:
//
//   kind                                   a                     b
//   Field, MapField                        type                  number << 8 | type size
//   EnumValue, Group                       end                   number
//   Message, Extend, Enum, Oneof, Service  end                   -
//   Rpc                                    end                   signature
//   Option, Import                         value (a Text: offset, size)
//   Comment                                first comment line    comment lines
//
// A type or a signature in one word is a Text's offset: a rebuilt text, which
// knows its size, or the start of a type in the schema text. Of a field's
// type there, the low 8 bits of `b` hold the size, when the number is below
// 2^24 and the size below 256; otherwise (and for a rebuilt type) the size is
// 0 and the type runs up to the first byte that cannot stand in a type name
// (EndsTypeInText; the parser keeps a type for which that would not hold as
// a rebuilt view).
// `end` is the index just past the container's last element. A number that
// does not fit in its bits (32 of them, 24 for a field) is kept in the file's
// number list, and `b` holds its index there. A comment run has no name; its
// lines are a range of the file's comment lines.
//
// Only the accessors below read and write the words.
class Record {
 public:
  // The accessors of the words are named for what they hold, each pair
  // `x()` and `set_x()`.
  enum Flags : std::uint8_t {
    kHasComment = 1,  // a comment run, or a declaration with a leading comment
    kBlockStyle = 2,  // a comment run holding a block comment
    kLeads = 4,       // a comment run that is the leading comment of the next element
    kBigNumber = 8,   // the number is in the file's number list
    kRepeated = 16,   // a field declared with the label "repeated"
  };
  // Names longer than this are kept among the rebuilt texts, as views.
  static constexpr std::uint32_t kMaxNameSize = (1u << 22) - 1;
  // The largest field number and type size that a field's `b` holds.
  static constexpr std::uint32_t kMaxFieldNumber = (1u << 24) - 1;
  static constexpr std::uint32_t kMaxTypeSize = 255;

  Record() = default;
  // A record of `kind` whose first token is at `at`, with `flags`.
  Record(Kind kind, std::uint32_t at, unsigned flags = 0)
      : at_(at), tag_(static_cast<std::uint32_t>(kind) | flags << kFlagsShift) {}

  // Every kind.
  std::uint32_t at() const { return at_; }  // offset in the schema text of its first token
  Kind kind() const { return static_cast<Kind>(tag_ & kKindMask); }
  void set_kind(Kind kind) { tag_ = (tag_ & ~kKindMask) | static_cast<std::uint32_t>(kind); }
  bool has(Flags flag) const { return (tag_ >> kFlagsShift) & flag; }
  void add(Flags flag) { tag_ |= static_cast<std::uint32_t>(flag) << kFlagsShift; }
  // The name; a rebuilt one knows its size.
  Text name() const { return {name_, tag_ >> kNameSizeShift}; }
  void set_name(Text name) {
    name_ = name.offset;
    tag_ = (tag_ & ((1u << kNameSizeShift) - 1)) | (name.size << kNameSizeShift);
  }

  // Containers: the index just past their last element.
  std::uint32_t end() const { return a_; }
  void set_end(std::uint32_t end) { a_ = end; }

  // Field, MapField: the offset of the type's Text, and the type's size when
  // the record holds it (0: see above).
  std::uint32_t type() const { return a_; }
  void set_type(std::uint32_t offset) { a_ = offset; }
  std::uint32_t type_size() const { return has(kBigNumber) ? 0 : b_ & kMaxTypeSize; }
  // The number of a Field or MapField, without kBigNumber.
  std::int64_t field_number() const { return b_ >> 8; }
  void set_field_number(std::uint32_t number, std::uint32_t type_size) {
    b_ = number << 8 | type_size;
  }
  // The number of an EnumValue or Group, without kBigNumber.
  std::int64_t value_number() const { return static_cast<std::int32_t>(b_); }
  void set_value_number(std::int32_t number) { b_ = static_cast<std::uint32_t>(number); }
  // With kBigNumber: where the number is in the file's number list.
  std::uint32_t number_index() const { return b_; }
  void set_number_index(std::uint32_t index) {
    add(kBigNumber);
    b_ = index;
  }

  // Rpc: the offset of its signature's Text, "(A) returns (B)" as written.
  std::uint32_t signature() const { return b_; }
  void set_signature(std::uint32_t offset) { b_ = offset; }

  // Option: the value as written; Import: the modifier.
  Text value() const { return {a_, b_}; }
  void set_value(Text value) {
    a_ = value.offset;
    b_ = value.size;
  }

  // Comment: where its lines start among the file's comment lines, and how
  // many there are.
  std::uint32_t first_comment_line() const { return a_; }
  std::uint32_t comment_lines() const { return b_; }
  void set_comment_lines(std::uint32_t first, std::uint32_t count) {
    a_ = first;
    b_ = count;
  }

 private:
  // The tag: 5 bits of kind, 5 of flags, 22 of the name's size.
  static constexpr std::uint32_t kKindMask = 31;
  static constexpr unsigned kFlagsShift = 5;
  static constexpr unsigned kNameSizeShift = 10;

  std::uint32_t at_ = 0;
  std::uint32_t tag_ = 0;
  std::uint32_t name_ = 0;
  std::uint32_t a_ = 0;
  std::uint32_t b_ = 0;
};
static_assert(sizeof(Record) == 20);

// Whether a field's type in the schema text that ends at `end` can be found
// again from its start alone: the first byte that cannot stand in a type name
// ends it (see Record).
inline bool EndsTypeInText(const char* end) { return !IsTypePart(*end); }

// The text of a schema file, followed in memory by kPadding NUL bytes that
// are not part of it: the tokenizer stops at the first, and reads up to 32
// bytes at once wherever it is in the text, so that it needs no check for
// the end. Its bytes are filled by the reader without being cleared first.
class Source {
 public:
  static constexpr std::size_t kPadding = 32;

  Source() = default;
  explicit Source(std::string_view text);
  Source(Source&& other) noexcept { *this = static_cast<Source&&>(other); }
  Source& operator=(Source&& other) noexcept {
    if (this == &other) return *this;
    room_ = static_cast<Storage&&>(other.room_);
    data_ = room_.data() != nullptr ? room_.data() : kNothing;
    size_ = other.size_;
    other.data_ = kNothing;
    other.size_ = 0;
    return *this;
  }

  // Makes room for `capacity` bytes, keeping the first size() of them.
  void Reserve(std::size_t capacity);
  // Where bytes from size() on are written; room up to the reserved capacity.
  char* end() { return room_.data() + size_; }
  std::size_t capacity() const {
    return room_.capacity() > kPadding ? room_.capacity() - kPadding : 0;
  }
  // Sets the size after bytes were written (at most the capacity) and ends
  // the text with its NUL bytes.
  void Resize(std::size_t size);

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data(), size_}; }
  operator std::string_view() const { return view(); }

 private:
  static constexpr char kNothing[kPadding] = {};
  Storage room_;
  const char* data_ = kNothing;  // the room, once there is one
  std::size_t size_ = 0;
};

class File;
class Children;
template <bool (*Wanted)(const Record&), bool kLeaves>
class Elements;

// A comment that leads the next element belongs to it, and is no element
// of its own.
inline bool IsElement(const Record& r) { return !r.has(Record::kLeads); }
inline bool IsOrdinaryField(const Record& r) { return r.kind() == Kind::Field; }

// The ordinary fields among the children of a container, in source order.
using FieldList = Elements<IsOrdinaryField, true>;

struct ParseResult;

// An element of the tree, as its readers see it: a handle on its record.
// Good as long as its File lives.
class Node {
 public:
  Node() = default;
  Node(const File* file, const Record* record) : file_(file), record_(record) {}

  Kind kind() const { return record_->kind(); }
  std::string_view name() const;
  // Field, MapField: the type text; empty otherwise.
  std::string_view type() const;
  // type() of a node known to be a Field or a MapField (one of fields()),
  // without a look at its kind.
  std::string_view field_type() const;
  // Option: the value as written; Import: the modifier ("public", "weak",
  // "option" or none). Empty otherwise.
  std::string_view value() const;
  // Rpc: "(A) returns (B)" as written; empty otherwise.
  std::string_view signature() const;
  // EnumValue, Field, MapField, Group: the number; 0 otherwise.
  std::int64_t number() const;
  // A comment run: always; a declaration: it has a leading comment.
  bool has_comment() const { return record_->has(Record::kHasComment); }
  bool block_style() const { return record_->has(Record::kBlockStyle); }
  // A Field: declared "repeated".
  bool repeated() const { return record_->has(Record::kRepeated); }
  // A comment run: its comment lines; a declaration: those of its leading
  // comment; empty otherwise.
  std::span<const std::string_view> comment() const;
  // The elements it holds, in source order.
  Children children() const;
  // Its ordinary fields (the Field elements among its children), in source order.
  FieldList fields() const;

  // Where its first token is: 1-based line and column (in code points).
  std::uint32_t line() const;
  std::uint32_t column() const;
  // A comment run: the last source line it spans.
  std::uint32_t last_line() const;

 private:
  const File* file_ = nullptr;
  const Record* record_ = nullptr;
};

// Those of the elements of one container (or the top-level ones) that
// `Wanted` takes, in source order; a container among them is stepped over
// with all it holds. `kLeaves`: no element it takes holds others, so the
// step from one is to the next record.
template <bool (*Wanted)(const Record&), bool kLeaves>
class Elements {
 public:
  class iterator {
   public:
    iterator(const File* file, const Record* at, const Record* end)
        : file_(file), at_(at), end_(end) {
      Settle();
    }
    Node operator*() const { return Node(file_, at_); }
    iterator& operator++() {
      if constexpr (kLeaves) {
        ++at_;
      } else {
        Step();
      }
      Settle();
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    // To the element after at_, past those it holds.
    void Step();
    void Settle() {
      while (at_ != end_ && !Wanted(*at_)) Step();
    }
    const File* file_;
    const Record* at_;
    const Record* end_;
  };

  Elements(const File* file, const Record* begin, const Record* end)
      : file_(file), begin_(begin), end_(end) {}
  iterator begin() const { return iterator(file_, begin_, end_); }
  iterator end() const { return iterator(file_, end_, end_); }

 private:
  const File* file_;
  const Record* begin_;
  const Record* end_;
};

// The elements of one container (or the top-level ones), in source order.
class Children : public Elements<IsElement, false> {
 public:
  using Elements::Elements;
  bool empty() const { return begin() == end(); }
  std::size_t size() const;
  // The last element; the range must not be empty.
  Node back() const;
  Node operator[](std::size_t i) const;
};

class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The whole input; never modified after parsing starts.
  const Source& source() const { return source_; }
  // The top-level elements in source order.
  Children elements() const { return {this, records_.data(), records_.data() + records_.size()}; }
  // Every element in visit order, comments that lead a declaration included.
  std::span<const Record> records() const { return {records_.data(), records_.size()}; }

  std::string_view View(Text text) const {
    if (text.IsRebuilt()) return rebuilt_[Text::RebuiltIndex(text.offset)];
    return {source_.data() + text.offset, text.size};
  }

  // The type of a field or map field (see Record).
  std::string_view FieldType(const Record& r) const {
    if (Text::IsRebuilt(r.type())) return rebuilt_[Text::RebuiltIndex(r.type())];
    const char* begin = source_.data() + r.type();
    if (const std::uint32_t size = r.type_size(); size != 0) return {begin, size};
    const char* end = begin;
    while (!EndsTypeInText(end)) ++end;
    return {begin, static_cast<std::size_t>(end - begin)};
  }

  // Line and column of the byte at `offset`, both from 1, the column in code
  // points.
  struct Position {
    std::uint32_t line, column;
  };
  Position PositionAt(std::uint32_t offset) const;

  // How many enums, and how many messages and extend blocks, the tree holds
  // at any depth.
  std::size_t enum_count() const { return enums_; }
  std::size_t message_count() const { return messages_; }

 private:
  friend class Parser;
  friend class Node;
  template <bool (*Wanted)(const Record&), bool kLeaves>
  friend class Elements;
  friend ParseResult Parse(Source source);

  Source source_;
  Array<Record> records_;                  // every element, in visit order
  Array<std::string_view> lines_;          // comment lines of all runs
  std::vector<std::int64_t> numbers_;      // numbers that do not fit in their record
  std::vector<std::string_view> rebuilt_;  // views of the rebuilt texts
  std::size_t enums_ = 0;
  std::size_t messages_ = 0;
  // The rebuilt texts: they never move, and no room is taken while there are
  // none.
  std::forward_list<std::string> texts_;
  // Where each line starts, found the first time a position is asked for:
  // the parse itself does not count them.
  mutable std::vector<std::uint32_t> line_starts_;
};

inline std::string_view Node::name() const {
  if (record_->kind() == Kind::Comment) return {};
  return file_->View(record_->name());
}

inline std::string_view Node::type() const {
  const Kind k = record_->kind();
  return k == Kind::Field || k == Kind::MapField ? file_->FieldType(*record_) : std::string_view{};
}

inline std::string_view Node::value() const {
  const Kind k = record_->kind();
  return k == Kind::Option || k == Kind::Import ? file_->View(record_->value())
                                                : std::string_view{};
}

inline std::string_view Node::signature() const {
  return record_->kind() == Kind::Rpc ? file_->rebuilt_[Text::RebuiltIndex(record_->signature())]
                                      : std::string_view{};
}

inline std::string_view Node::field_type() const { return file_->FieldType(*record_); }

inline std::int64_t Node::number() const {
  switch (record_->kind()) {
    case Kind::Field:
    case Kind::MapField:
      if (record_->has(Record::kBigNumber)) return file_->numbers_[record_->number_index()];
      return record_->field_number();
    case Kind::EnumValue:
    case Kind::Group:
      if (record_->has(Record::kBigNumber)) return file_->numbers_[record_->number_index()];
      return record_->value_number();
    default:
      return 0;
  }
}

inline std::span<const std::string_view> Node::comment() const {
  const Record* run = record_;
  if (run->kind() != Kind::Comment) {
    if (!run->has(Record::kHasComment)) return {};
    --run;  // a leading comment is stored just before its declaration
  }
  return {file_->lines_.data() + run->first_comment_line(), run->comment_lines()};
}

template <bool (*Wanted)(const Record&), bool kLeaves>
inline void Elements<Wanted, kLeaves>::iterator::Step() {
  at_ = IsContainer(at_->kind()) ? file_->records_.data() + at_->end() : at_ + 1;
}

inline FieldList Node::fields() const {
  if (!IsContainer(record_->kind())) return {file_, record_ + 1, record_ + 1};
  return {file_, record_ + 1, file_->records_.data() + record_->end()};
}

inline Children Node::children() const {
  if (!IsContainer(record_->kind())) return {file_, record_ + 1, record_ + 1};
  return {file_, record_ + 1, file_->records_.data() + record_->end()};
}

}  // namespace schema
