/*
 * Writes a bracketed text list, unchecked, into room sized beforehand by its upper bound.
 */
#include "pipeline/format.h"

namespace pipeline {

char* Put(char* at, TextList list) {
  *at++ = '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i != 0) *at++ = ' ';
    at = Put(at, list[i]);
  }
  *at++ = ']';
  return at;
}

std::size_t MostBytes(TextList list) {
  // One byte over: "a" and "bc" count 7, "[a bc]" takes 6.
  std::size_t n = 2 + list.size();
  for (std::string_view item : list) n += item.size();
  return n;
}

}  // namespace pipeline
