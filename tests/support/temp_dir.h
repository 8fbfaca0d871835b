#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kelmar::testing {

/// Where temporary directories are made: $TMPDIR when it is an absolute path, else /tmp;
/// without a trailing slash. Tests that read the DOS form of a folder expect each part of it
/// to be a valid 8.3 name, as /tmp is.
std::string TempRoot();

/// A fresh directory under TempRoot(), removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + name
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// A test that runs inside its own temporary directory as the working directory.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Writes `bytes` to `name` inside the directory.
  void WriteFile(const std::string& name, const std::string& bytes) const;
  /// The contents of `name`, or "<missing>" when it does not exist.
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

  TempDir dir_;

 private:
  std::string old_cwd_;
};

}  // namespace kelmar::testing
