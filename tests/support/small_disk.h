#pragma once

#include <string>

namespace kelmar::testing {

/// A tiny tmpfs mounted on an existing directory for the life of the object,
/// to make a disk full. Mounting needs root; when it cannot be done,
/// mounted() is false and why() says why, for the test's skip message.
class SmallDisk {
 public:
  SmallDisk(std::string path, const std::string& size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace kelmar::testing
