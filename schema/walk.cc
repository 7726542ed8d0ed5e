#include "schema/walk.h"

namespace schema {
namespace {

// Only containers have children, and nesting is bounded by the parser, so
// the recursion depth is bounded too.
void Visit(const Node& node, std::span<const Handler> handlers) {
  for (const Handler& handler : handlers) handler(node);
  for (const Node& child : node.children) Visit(child, handlers);
}

}  // namespace

void Walk(const File& file, std::span<const Handler> handlers) {
  for (const Node& node : file.elements) Visit(node, handlers);
}

}  // namespace schema
