// Prints what the schema reader makes of each file named on the command
// line: its tree, with positions and comment lines, or its error text; then
// the same for a few copies of it each broken in a different way (a byte
// flipped, dropped or doubled, the text cut short). A file's copies depend on
// the file alone, so they are the same however the files are shared out
// among runs of it (xargs cuts a long list where the command's own length
// puts the cut). Built once for each combination of the reader's speed
// tricks that we ship, so that a test can compare them (same_trees.sh).
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "schema/dump.h"
#include "schema/parse.h"

namespace {

void Print(const std::string& name, const std::string& text) {
  schema::ParseResult r = schema::Parse(text);
  std::cout << "== " << name << '\n';
  if (r.ok()) {
    std::cout << schema::Dump(*r.file, true);
  } else {
    std::cout << "error: " << r.error << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << argv[i] << '\n';
      return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string whole = text.str();
    Print(argv[i], whole);
    if (whole.empty()) continue;
    // Seeded by the file's size, not drawn from one stream across the files.
    std::mt19937 random(static_cast<std::mt19937::result_type>(whole.size()));
    for (int copy = 0; copy < 3; ++copy) {
      std::string broken = whole;
      const std::size_t at = random() % broken.size();
      switch (copy) {
        case 0:
          broken[at] = static_cast<char>(broken[at] ^ (1u << (random() % 8)));
          break;
        case 1:
          broken.erase(at, 1);
          break;
        default:
          broken.insert(at, 1, broken[at]);
          broken.resize(broken.size() - (random() % (broken.size() / 2 + 1)));
      }
      Print(std::string(argv[i]) + " #" + std::to_string(copy), broken);
    }
  }
  return 0;
}
