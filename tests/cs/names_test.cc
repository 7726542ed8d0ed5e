#include "to_cs/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Whether `name` is one of the keywords, by a plain search of their list.
bool InList(std::string_view name) {
  const auto all = to_cs::AllKeywords();
  return std::find(all.begin(), all.end(), name) != all.end();
}

// The index tells a name by its first byte, its size and its second
// character before it compares bytes: every keyword is found through it, and
// the names that share all of that with a keyword, or all but one byte, are
// told as the list tells them.
TEST(Keywords, TheIndexTellsWhatTheListTells) {
  std::vector<std::string> names;
  for (const std::string_view keyword : to_cs::AllKeywords()) {
    const std::string k(keyword);
    names.push_back(k);
    names.push_back(k + "s");
    names.push_back(k + "_");
    names.push_back(k.substr(0, k.size() - 1));
    names.push_back(k.substr(1));
    for (const char c : std::string_view("_`az{09AZ.\x80\xFF")) {
      for (std::size_t at = 0; at < k.size(); ++at) {
        std::string other = k;
        other[at] = c;
        names.push_back(other);
      }
    }
  }
  for (const std::string_view name : {"", "a", "_", "__", "f1", "f10", "namespacenamespace", "stackallocx"}) {
    names.emplace_back(name);
  }
  for (const std::string& name : names) {
    EXPECT_EQ(to_cs::IsKeyword(name), InList(name)) << name;
    EXPECT_EQ(to_cs::AtSign(name), InList(name) ? "@" : "") << name;
  }
}

TEST(Keywords, EveryKeywordIsOne) {
  EXPECT_GT(to_cs::AllKeywords().size(), 100u);
  for (const std::string_view keyword : to_cs::AllKeywords()) EXPECT_TRUE(to_cs::IsKeyword(keyword)) << keyword;
}

}  // namespace
