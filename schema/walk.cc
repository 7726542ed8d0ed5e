/*
 * Wraps the span's handlers in one callable and gives it to WalkEach.
 */
#include "schema/walk.h"

namespace schema {

void Walk(const File& file, std::span<const Handler> handlers) {
  WalkEach(file, [handlers](const Node& node) {
    for (const Handler& handler : handlers) handler(node);
  });
}

}  // namespace schema
