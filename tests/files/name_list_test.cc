#include "files/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmar {
namespace {

TEST(NameList, KeepsEachNameWholeAcrossItsBlocks) {
  // Enough long names to fill several blocks, one of the longest a name can be, names with
  // every byte, and an empty one.
  std::vector<std::string> names;
  for (int i = 0; i < 6000; ++i) names.push_back("Times New Roman " + std::to_string(i) + ".sit");
  for (const std::size_t length : {254u, 255u, 256u, 1000u, 65000u}) names.emplace_back(length, 'x');
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  names.push_back(bytes);
  names.emplace_back();
  names.push_back(std::string("a\0b", 3));

  NameList list;
  for (const std::string& name : names) list.push_back(name);
  ASSERT_EQ(list.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(list[i], names[i]) << i;
  EXPECT_EQ(list.ToStrings(), names);
  EXPECT_EQ(NameList(names).ToStrings(), names);
}

TEST(NameList, AnEraseMovesTheLaterNamesDown) {
  NameList list{"one", "two", "three"};
  list.erase(1);
  EXPECT_EQ(list.ToStrings(), (std::vector<std::string>{"one", "three"}));
  list.push_back("four");
  list.erase(0);
  EXPECT_EQ(list.ToStrings(), (std::vector<std::string>{"three", "four"}));
  list.erase(1);
  list.erase(0);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace kelmar
