/*
 * Walks a schema tree depth first and writes it as text. Dump owns the one string that everything
 * is appended to and starts DumpNode on each top-level element; DumpNode ends its own line before
 * it calls itself for the children, so parents come before children and siblings keep their order.
 * A file without elements gives an empty string.
 */
#include "schema/dump.h"

#include "schema/text.h"

namespace schema {
namespace {

void AppendLines(std::string& out, std::span<const std::string_view> lines) {
  out += '[';
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += ", ";
    AppendQuoted(out, lines[i], std::string::npos);
  }
  out += ']';
}

void DumpNode(std::string& out, const Node& n, int depth, bool positions) {
  if (positions) {
    out += std::to_string(n.line());
    out += ':';
    out += std::to_string(n.column());
    out += ' ';
  }
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += KindName(n.kind());
  auto word = [&out](std::string_view text) {
    out += ' ';
    out += text;
  };
  auto number = [&out, &n] {
    out += " = ";
    out += std::to_string(n.number());
  };
  switch (n.kind()) {
    // The line range is written even without positions, so moving a comment to other lines changes
    // the dump.
    case Kind::Comment:
      out += ' ';
      out += std::to_string(n.line());
      out += '-';
      out += std::to_string(n.last_line());
      if (n.block_style()) out += " block";
      out += ' ';
      AppendLines(out, n.comment());
      break;
    case Kind::Import:
      // An empty value is skipped because word would still write its space, leaving two before the
      // name.
      if (!n.value().empty()) word(n.value());
      word(n.name());
      break;
    case Kind::Option:
      word(n.name());
      out += " =";
      word(n.value());
      break;
    case Kind::Field:
    case Kind::MapField:
      word(n.type());
      word(n.name());
      number();
      break;
    case Kind::EnumValue:
    case Kind::Group:
      word(n.name());
      number();
      break;
    case Kind::Rpc:
      word(n.name());
      word(n.signature());
      break;
    default:
      word(n.name());
  }
  // A Comment node has already written these lines in its case above.
  if (n.kind() != Kind::Comment && n.has_comment()) {
    out += " //";
    AppendLines(out, n.comment());
  }
  out += '\n';
  for (const Node& child : n.children()) DumpNode(out, child, depth + 1, positions);
}

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Syntax:
      return "Syntax";
    case Kind::Edition:
      return "Edition";
    case Kind::Package:
      return "Package";
    case Kind::Import:
      return "Import";
    case Kind::Option:
      return "Option";
    case Kind::Message:
      return "Message";
    case Kind::Extend:
      return "Extend";
    case Kind::Enum:
      return "Enum";
    case Kind::EnumValue:
      return "EnumValue";
    case Kind::Field:
      return "Field";
    case Kind::MapField:
      return "MapField";
    case Kind::Oneof:
      return "Oneof";
    case Kind::Group:
      return "Group";
    case Kind::ExtensionRange:
      return "ExtensionRange";
    case Kind::Reserved:
      return "Reserved";
    case Kind::Service:
      return "Service";
    case Kind::Rpc:
      return "Rpc";
    case Kind::Comment:
      return "Comment";
  }
  // Reached only by a value that no case names.
  return "?";
}

std::string Dump(const File& file, bool positions) {
  std::string out;
  for (const Node& n : file.elements()) DumpNode(out, n, 0, positions);
  return out;
}

}  // namespace schema
