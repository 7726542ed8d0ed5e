// Depth-first, pre-order, source-order walk of a schema tree.
#pragma once

#include <functional>
#include <span>

#include "schema/tree.h"

namespace schema {

using Handler = std::function<void(const Node&)>;

// Offers every element of `file`, in visit order, to each handler in turn.
void Walk(const File& file, std::span<const Handler> handlers);

}  // namespace schema
