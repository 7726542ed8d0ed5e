// Depth-first, pre-order, source-order walk of a schema tree.
#pragma once

#include <functional>
#include <span>

#include "schema/tree.h"

namespace schema {

using Handler = std::function<void(const Node&)>;

// Offers every element of `file`, in visit order, to each handler in turn.
void Walk(const File& file, std::span<const Handler> handlers);

// The same walk with handlers known when the program is compiled: each
// element goes to each of them in turn, without a call through a pointer.
template <class... Handlers>
void WalkEach(const File& file, Handlers&&... handlers) {
  // Elements are stored in visit order, so the walk is one scan; a comment
  // that leads a declaration is part of it and is not offered on its own.
  for (const Record& r : file.records()) {
    if (r.has(Record::kLeads)) continue;
    const Node node(&file, &r);
    (handlers(node), ...);
  }
}

}  // namespace schema
