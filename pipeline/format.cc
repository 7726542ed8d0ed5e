#include "pipeline/format.h"

namespace pipeline {

void Room::Put(TextList list) {
  *at_++ = '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) *at_++ = ' ';
    Put(list[i]);
  }
  *at_++ = ']';
}

std::size_t MostBytes(TextList list) {
  std::size_t n = 2 + list.size();
  for (std::string_view item : list) n += item.size();
  return n;
}

}  // namespace pipeline
