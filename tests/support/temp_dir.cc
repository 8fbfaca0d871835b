#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kelmar::testing {

std::string TempRoot() {
  const char* given = std::getenv("TMPDIR");
  std::string root = given != nullptr && given[0] == '/' ? given : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

TempDir::TempDir() {
  // A valid 8.3 name is its own DOS name; a longer one would get an alias whose number depends
  // on the other test directories that come and go beside it.
  std::string pattern = TempRoot() + "/kmXXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirTest::SetUp() {
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.path());
}

void TempDirTest::TearDown() { std::filesystem::current_path(old_cwd_); }

void TempDirTest::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << name;
}

std::string TempDirTest::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDirTest::Exists(const std::string& name) const {
  return std::filesystem::exists(dir_ / name);
}

}  // namespace kelmar::testing
