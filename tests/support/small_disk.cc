/*
 * Mounts a size-limited tmpfs in the constructor and detaches it in the destructor, which acts
 * only if the mount succeeded.
 */
#include "support/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kelmar::testing {

SmallDisk::SmallDisk(std::string path, const std::string& size) : path_(std::move(path)) {
  if (geteuid() != 0) {
    why_ = "needs root to mount a small file system";
    return;
  }
  std::string options = "size=" + size;
  if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount away even while a file on it is still open.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace kelmar::testing
