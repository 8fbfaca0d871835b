/*
 * Checks the path helpers on plain strings: joining, taking the parent and splitting, with the
 * root and doubled or trailing slashes as the edge cases.
 */
#include "files/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmar {
namespace {

TEST(JoinPath, PutsOneSlashBetween) {
  EXPECT_EQ(JoinPath("/tmp", "a.sit"), "/tmp/a.sit");
  EXPECT_EQ(JoinPath("/tmp/", "a.sit"), "/tmp/a.sit");
  EXPECT_EQ(JoinPath("/", "tmp"), "/tmp");
}

TEST(ParentPath, TheRootIsItsOwn) {
  EXPECT_EQ(ParentPath("/tmp/kacc"), "/tmp");
  EXPECT_EQ(ParentPath("/tmp"), "/");
  EXPECT_EQ(ParentPath("/"), "/");
}

TEST(SplitPath, LeavesOutEmptyParts) {
  struct Case {
    std::string path;
    // A set of characters, not one string: with both slashes given, a/b\c splits into three parts,
    // while a backslash alone leaves a/b whole.
    std::string separators;
    std::vector<std::string> parts;
  };
  const Case kCases[] = {
      {"/tmp/kacc", "/", {"tmp", "kacc"}},
      {"//tmp//kacc/", "/", {"tmp", "kacc"}},
      {"/", "/", {}},
      {"", "\\", {}},
      {"TMP\\KACC", "\\", {"TMP", "KACC"}},
      {"a/b\\c", "/\\", {"a", "b", "c"}},
      {"a/b\\c", "\\", {"a/b", "c"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SplitPath(c.path, c.separators), c.parts);
  }
}

}  // namespace
}  // namespace kelmar
