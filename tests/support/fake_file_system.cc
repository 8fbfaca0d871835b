/*
 * Keeps a tree of nodes in memory and answers file system calls from it with the error numbers
 * Linux would give. Paths are resolved by Walk, and single names in a held folder by InFolder;
 * both return a Found with the node, its parent folder and an error. Descriptors map numbers to
 * shared nodes, so an open file outlives the removal of its name. Most calls do their work inside
 * Perform, which numbers the call, may put a planned failure in place of the work, records the
 * outcome and then runs hooks. Set-up methods such as AddFile and SetMode change the tree directly
 * and are not counted or recorded.
 */
#include "support/fake_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <utility>

namespace kelmar::testing {
namespace {

// Nodes share one device, so two identities differ by inode number alone.
constexpr std::uint64_t kDevice = 1;
constexpr int kFirstDescriptor = 3;  // 0, 1 and 2 are the standard streams
// Compared with the number of open entries, not with the highest descriptor, so the standard
// streams do not count towards it.
constexpr std::size_t kDescriptorLimit = 1024;
constexpr int kLinkLimit = 40;  // then ELOOP, as Linux does
// What Size answers for a folder's descriptor; attributes taken by path use 20 bytes per entry
// instead.
constexpr std::int64_t kFolderSize = 4096;
// Nodes made one after the other are this far apart, so their birth times give the order of
// creation unless SetBirthTime changes them.
constexpr std::int64_t kBirthTick = 1'000'000'000;  // one second
constexpr unsigned kCreatedMode = 0644;             // 0666 less a umask of 022
// Permission checks look at the owner's bits alone; the group's and others' bits are stored and
// reported but decide nothing.
constexpr unsigned kOwnerRead = 0400;
constexpr unsigned kOwnerWrite = 0200;

// Empty parts are dropped: "/a//b/" gives "a" and "b", and "/" gives no parts.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A file's bytes: the runs written, apart and in order, over zeros that take no room, so a
// file of gigabytes costs only what was written into it.
class SparseBytes {
 public:
  std::int64_t size() const { return size_; }

  // Returns fewer bytes than asked for near the end and 0 at or past it: with a size of 10, a read
  // of 4 bytes at offset 8 gives 2. The offset must not be negative, which ReadAt checks first.
  std::size_t Read(std::span<char> out, std::int64_t offset) const {
    if (offset >= size_) return 0;
    const auto count =
        static_cast<std::size_t>(std::min<std::int64_t>(std::ssize(out), size_ - offset));
    // Clearing the buffer first makes the gaps between runs read as zeros; the runs are then
    // copied over it.
    std::fill_n(out.begin(), count, '\0');
    const std::int64_t end = offset + static_cast<std::int64_t>(count);
    for (auto run = First(offset); run != runs_.end() && run->first < end; ++run) {
      // The part of the run inside the window. For a read of 4 bytes at offset 5 and a run
      // covering 3 to 13, from is 5 and to is 9, so the run's bytes 2 to 5 go to the start of the
      // buffer.
      const std::int64_t from = std::max(offset, run->first);
      const std::int64_t to = std::min(end, RunEnd(run));
      std::copy_n(run->second.begin() + (from - run->first), to - from,
                  out.begin() + (from - offset));
    }
    return count;
  }

  // Keeps the runs from overlapping, which Read and Resize rely on. With runs over 0 to 4 and 6 to
  // 10, a write over 3 to 7 leaves one run over 0 to 10. Runs that only touch stay apart.
  void Write(std::span<const char> bytes, std::int64_t offset) {
    // An empty write must neither leave an empty run nor move the end of the file, even at an
    // offset past it.
    if (bytes.empty()) return;
    const std::int64_t end = offset + std::ssize(bytes);
    // The runs it overlaps become one with it.
    auto first = First(offset);
    auto last = first;
    std::int64_t start = offset;
    std::int64_t stop = end;
    while (last != runs_.end() && last->first < end) {
      start = std::min(start, last->first);
      stop = std::max(stop, RunEnd(last));
      ++last;
    }
    // A gap between two overlapped runs lies within the new bytes, so none of these zeros remain
    // once everything is copied in.
    std::string merged(static_cast<std::size_t>(stop - start), '\0');
    for (auto run = first; run != last; ++run) {
      std::copy(run->second.begin(), run->second.end(), merged.begin() + (run->first - start));
    }
    // Copied after the old runs so that the new bytes win where they overlap.
    std::copy(bytes.begin(), bytes.end(), merged.begin() + (offset - start));
    // The old runs have to go first: emplace does not replace an entry, and one of them may begin
    // at the same offset as the merged run.
    runs_.erase(first, last);
    runs_.emplace(start, std::move(merged));
    size_ = std::max(size_, end);
  }

  /// Cuts the bytes at `size`, or adds zeros up to it, as ftruncate does.
  void Resize(std::int64_t size) {
    size_ = size;
    // Runs that begin at or past the new end go whole. When the file grows there are none, and
    // only the size changes.
    runs_.erase(runs_.lower_bound(size), runs_.end());
    if (runs_.empty()) return;
    // Runs do not overlap, so only the last one left can cross the new end. A run over 0 to 8 cut
    // at 5 keeps 5 bytes; the rest is really gone and reads as zeros if the file grows again.
    auto& [start, bytes] = *std::prev(runs_.end());
    if (start + std::ssize(bytes) > size) bytes.resize(static_cast<std::size_t>(size - start));
  }

  // Takes memory for the full size, gaps included, unlike the stored runs.
  std::string Whole() const {
    std::string whole(static_cast<std::size_t>(size_), '\0');
    Read(whole, 0);
    return whole;
  }

 private:
  using Runs = std::map<std::int64_t, std::string>;

  // One past the run's last byte.
  static std::int64_t RunEnd(Runs::const_iterator run) {
    return run->first + std::ssize(run->second);
  }
  // The first run that ends after `offset`.
  Runs::const_iterator First(std::int64_t offset) const {
    // upper_bound finds the first run that begins after the offset, but the run before it may
    // still reach past it. With runs over 0 to 4 and 10 to 14, offset 2 steps back to the first
    // run, while offset 4 stays at the second.
    auto run = runs_.upper_bound(offset);
    if (run != runs_.begin() && RunEnd(std::prev(run)) > offset) --run;
    return run;
  }

  // Kept apart from the runs because a file may end in zeros that no run holds.
  std::int64_t size_ = 0;
  Runs runs_;  // by offset
};

}  // namespace

// A node does not know its own name: names are in the parent's list. A hard link is therefore one
// node under two names, and a file without a name lives as long as a descriptor holds it.
struct FakeFileSystem::Node {
  Kind kind = Kind::kFile;
  unsigned mode = 0;
  std::uint64_t inode = 0;
  std::int64_t birth_time = 0;
  std::int64_t modified = 0;  // a folder's: counts the changes of its entries
  SparseBytes contents;       // a file's bytes
  std::string target;         // a link's target
  bool foreign = false;       // another user's
  // A folder's entries, in the order they were made: listings come in no sorted order.
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> children;

  std::shared_ptr<Node> Find(const std::string& name) const {
    for (const auto& [child_name, child] : children) {
      if (child_name == name) return child;
    }
    return nullptr;
  }
  // Replaces an entry of the same name, and the new one goes to the end of the listing order. The
  // change is counted once, by Remove.
  void Put(const std::string& name, std::shared_ptr<Node> node) {
    Remove(name);
    children.emplace_back(name, std::move(node));
  }
  // Counts a change even when no entry had the name, because Put relies on it to count an
  // addition.
  void Remove(const std::string& name) {
    std::erase_if(children, [&](const auto& child) { return child.first == name; });
    ++modified;
  }
};

// Where a walk ended. If only the last part is missing, node is null but parent and name are set,
// which is what a caller needs to create it. If the walk failed earlier, parent is null too and
// error says why. A path that ends at "/", "." or ".." gives a node without parent or name.
struct FakeFileSystem::Found {
  std::shared_ptr<Node> node;    // null when nothing is there
  std::shared_ptr<Node> parent;  // the folder of the last part, when that folder exists
  std::string name;              // the last part
  int error = 0;
};

const char* CallName(Call call) {
  switch (call) {
    case Call::kWorkingDirectory:
      return "WorkingDirectory";
    case Call::kListDirectory:
      return "ListDirectory";
    case Call::kDescribe:
      return "Describe";
    case Call::kWritable:
      return "Writable";
    case Call::kOpen:
      return "Open";
    case Call::kCreateExclusive:
      return "CreateExclusive";
    case Call::kReadAt:
      return "ReadAt";
    case Call::kWriteAt:
      return "WriteAt";
    case Call::kSize:
      return "Size";
    case Call::kIdentity:
      return "Identity";
    case Call::kTruncate:
      return "Truncate";
    case Call::kClose:
      return "Close";
    case Call::kUnlink:
      return "Unlink";
    case Call::kFreeSpace:
      return "FreeSpace";
    case Call::kCreateUnnamed:
      return "CreateUnnamed";
    case Call::kCreateOpen:
      return "CreateOpen";
    case Call::kOpenWriteNoFollow:
      return "OpenWriteNoFollow";
    case Call::kLinkOpenFile:
      return "LinkOpenFile";
    case Call::kRename:
      return "Rename";
    case Call::kFlushData:
      return "FlushData";
    case Call::kLinkCount:
      return "LinkCount";
    case Call::kOpenFolder:
      return "OpenFolder";
  }
  // Reached by a value with no case above. The switch has no default, so a compiler can warn about
  // an enumerator that lacks a name.
  return "?";
}

// MakeNode uses the inode and birth counters, so the class has to declare them before root_ for
// them to be initialised in time.
FakeFileSystem::FakeFileSystem() : root_(MakeNode(Kind::kDirectory, 0755)) {}

FakeFileSystem::~FakeFileSystem() = default;

// The node is not in any folder yet; the caller places it or gives it to a descriptor. Inode
// numbers only go up, so a file replaced by a new node can be told from the old one.
std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::MakeNode(Kind kind, unsigned mode) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->mode = mode;
  node->inode = next_inode_++;
  node->birth_time = next_birth_;
  next_birth_ += kBirthTick;
  return node;
}

// Resolves a path part by part. With "/a/l/f", where l is a link to "../b", the parts left after l
// become "..", "b" and "f", and the walk ends at "/b/f". With follow_last false a link in the last
// place is itself the result. Folder permissions are not checked here.
FakeFileSystem::Found FakeFileSystem::Walk(const std::string& path, bool follow_last) const {
  Found found;
  // Besides being the right answer, this protects the call of front() below, which needs at least
  // one character.
  if (path.empty()) {
    found.error = ENOENT;
    return found;
  }
  std::deque<std::string> parts;
  if (path.front() != '/') {
    for (std::string& part : Split(working_directory_)) parts.push_back(std::move(part));
  }
  for (std::string& part : Split(path)) parts.push_back(std::move(part));

  // The folders entered so far, the current one last, so that ".." can step back. The root is
  // never taken off.
  std::vector<std::shared_ptr<Node>> folders = {root_};
  int links = 0;
  while (!parts.empty()) {
    const std::string name = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    const std::shared_ptr<Node> folder = folders.back();
    // Tested before "." and "..", so that "file/.." fails as well. A child is pushed below without
    // a look at its kind, and this test catches a file on the next round.
    if (folder->kind != Kind::kDirectory) {
      found.error = ENOTDIR;
      return found;
    }
    if (name == ".") continue;
    if (name == "..") {
      // At the root ".." stays at the root.
      if (folders.size() > 1) folders.pop_back();
      continue;
    }
    std::shared_ptr<Node> child = folder->Find(name);
    if (child == nullptr) {
      found.error = ENOENT;
      // Callers tell by the parent whether the name could be created. After a followed dangling
      // link this is the folder where the link's target would be, not the link's own.
      if (last) {
        found.parent = folder;
        found.name = name;
      }
      return found;
    }
    // A link in the middle of a path is followed whatever follow_last says.
    if (child->kind == Kind::kLink && (!last || follow_last)) {
      // The count covers the whole walk, nested links included: the fortieth link is still
      // followed and the next one fails, which also ends a loop of links.
      if (++links > kLinkLimit) {
        found.error = ELOOP;
        return found;
      }
      // An absolute target starts again from the root. A relative one goes on from the folder that
      // holds the link, which is still the last in the list because the link was not pushed.
      if (!child->target.empty() && child->target.front() == '/') folders.resize(1);
      const std::vector<std::string> target = Split(child->target);
      // The target's parts go before what is left of the path, so the last of all the parts may
      // now come from the target.
      parts.insert(parts.begin(), target.begin(), target.end());
      continue;
    }
    if (last) {
      found.node = std::move(child);
      found.parent = folder;
      found.name = name;
      return found;
    }
    folders.push_back(std::move(child));
  }
  // The path ends at a folder: "/", or a "." or ".." last.
  found.node = folders.back();
  if (found.node->kind != Kind::kDirectory) {
    found.node = nullptr;
    found.error = ENOTDIR;
  }
  return found;
}

// For set-up, where a missing path is a mistake in the test, so it throws instead of returning an
// error. A final link is followed: SetMode on a link changes its target's mode.
std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::Existing(const std::string& path) const {
  Found found = Walk(path, true);
  if (found.node == nullptr) throw std::logic_error("the fake file system has no " + path);
  return found.node;
}

// Puts the node under the path, making missing folders on the way. Whatever had the last name is
// replaced, and a link there is replaced rather than followed. The path must not be empty.
void FakeFileSystem::Place(const std::string& path, std::shared_ptr<Node> node) {
  const std::string absolute = path.front() == '/' ? path : working_directory_ + "/" + path;
  const std::vector<std::string> parts = Split(absolute);
  if (parts.empty()) throw std::logic_error("the root cannot be replaced");
  std::shared_ptr<Node> folder = root_;
  std::string prefix;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    prefix += "/" + parts[i];
    // Links are followed on the way, so a path through a link to a folder places the node in that
    // folder.
    Found found = Walk(prefix, true);
    if (found.node == nullptr && found.parent != nullptr) {
      found.node = MakeNode(Kind::kDirectory, 0755);
      found.parent->Put(parts[i], found.node);
    }
    if (found.node == nullptr || found.node->kind != Kind::kDirectory) {
      throw std::logic_error("the fake file system cannot make a folder at " + prefix);
    }
    folder = found.node;
  }
  folder->Put(parts.back(), std::move(node));
}

void FakeFileSystem::AddDirectory(const std::string& path, unsigned mode) {
  Place(path, MakeNode(Kind::kDirectory, mode));
}

// An existing file is rewritten in place and keeps its inode, birth time and other names, and open
// descriptors see the new bytes. Otherwise a new node takes the name.
void FakeFileSystem::AddFile(const std::string& path, std::string contents, unsigned mode) {
  Found found = Walk(path, true);
  if (found.node == nullptr || found.node->kind != Kind::kFile) {
    found.node = MakeNode(Kind::kFile, mode);
    Place(path, found.node);
  }
  // Write only lays bytes over the old ones, so without this the tail of a longer old file would
  // stay.
  found.node->contents.Resize(0);
  found.node->contents.Write(contents, 0);
  found.node->mode = mode;
}

// A large size costs no memory, as the added zeros are not stored.
void FakeFileSystem::SetSize(const std::string& path, std::int64_t size) {
  Existing(path)->contents.Resize(size);
}

// The target is kept as text and not looked up, so dangling links and loops can be made.
void FakeFileSystem::AddLink(const std::string& path, const std::string& target) {
  std::shared_ptr<Node> link = MakeNode(Kind::kLink, 0777);
  link->target = target;
  Place(path, std::move(link));
}

// Both names share one node, so contents, mode and birth time are common to them.
void FakeFileSystem::AddHardLink(const std::string& path, const std::string& existing) {
  Place(path, Existing(existing));
}

void FakeFileSystem::AddSpecial(const std::string& path) {
  Place(path, MakeNode(Kind::kSpecial, 0644));
}

void FakeFileSystem::SetMode(const std::string& path, unsigned mode) {
  Existing(path)->mode = mode;
}

// Follows a final link, whereas Describe reports the birth time of the link itself.
void FakeFileSystem::SetBirthTime(const std::string& path, std::int64_t nanoseconds) {
  Existing(path)->birth_time = nanoseconds;
}

std::optional<std::string> FakeFileSystem::Contents(const std::string& path) const {
  const Found found = Walk(path, true);
  if (found.node == nullptr || found.node->kind != Kind::kFile) return std::nullopt;
  return found.node->contents.Whole();
}

// The last part is not followed, so a dangling link exists.
bool FakeFileSystem::Exists(const std::string& path) const {
  return Walk(path, false).node != nullptr;
}

std::optional<std::int64_t> FakeFileSystem::BirthTimeOf(const std::string& path) const {
  const Found found = Walk(path, true);
  if (found.node == nullptr) return std::nullopt;
  return found.node->birth_time;
}

// The result is empty both for an empty folder and for a path that leads nowhere.
std::vector<std::string> FakeFileSystem::NamesIn(const std::string& path) const {
  std::vector<std::string> names;
  const Found found = Walk(path, true);
  if (found.node == nullptr) return names;
  for (const auto& child : found.node->children) names.push_back(child.first);
  return names;
}

std::optional<unsigned> FakeFileSystem::ModeOf(const std::string& path) const {
  const Found found = Walk(path, true);
  if (found.node == nullptr) return std::nullopt;
  return found.node->mode;
}

bool FakeFileSystem::IsLink(const std::string& path) const {
  const Found found = Walk(path, false);
  return found.node != nullptr && found.node->kind == Kind::kLink;
}

// Counts calls of this kind from 1, including those already made. With nth 3 and times 2, the
// third and fourth calls fail.
void FakeFileSystem::FailCall(Call call, int nth, int error, int times) {
  faults_[static_cast<int>(call)].push_back({nth, nth + times - 1, error});
}

// The hook runs once the call is done and recorded but before its caller has the result, so a test
// can change the tree between two steps of the program. A failed call runs it too.
void FakeFileSystem::AfterCall(Call call, int nth, std::function<void()> hook) {
  hooks_[static_cast<int>(call)].emplace(nth, std::move(hook));
}

// The common path of the counted calls. A planned failure skips the work, so the tree stays as it
// was. The result type must be default-constructible and have an error member where 0 means
// success.
template <typename Result, typename Work>
Result FakeFileSystem::Perform(Call call, std::string path, std::optional<Access> access,
                               Work work) {
  const int kind = static_cast<int>(call);
  // Each kind has its own count, and it goes up before the outcome is known, so failed calls count
  // as well.
  const int nth = ++counts_[kind];
  int planned = 0;
  for (const Fault& fault : faults_[kind]) {
    // There is no break, so where plans overlap the one added last decides.
    if (nth >= fault.first && nth <= fault.last) planned = fault.error;
  }
  Result result;
  if (planned != 0) {
    result.error = planned;
  } else {
    result = work();
  }
  // Recorded before the hooks run, so that calls made by a hook come after this one in the list.
  calls_.push_back({call, nth, std::move(path), access, result.error});
  // Copied first: a hook may plan more.
  std::vector<std::function<void()>> hooks;
  const auto [begin, end] = hooks_[kind].equal_range(nth);
  for (auto it = begin; it != end; ++it) hooks.push_back(it->second);
  for (const auto& hook : hooks) hook();
  return result;
}

// The path is the one given at opening and does not follow a rename. An unknown descriptor gives
// an empty path, and that is what a call refused with EBADF records.
std::string FakeFileSystem::PathOf(int fd) const {
  const auto found = descriptors_.find(fd);
  return found == descriptors_.end() ? std::string() : found->second.path;
}

// Returns -1 when the limit is reached, which callers turn into EMFILE.
int FakeFileSystem::NewDescriptor(std::shared_ptr<Node> node, Access access,
                                  const std::string& path) {
  if (descriptors_.size() >= kDescriptorLimit) return -1;
  // The lowest free number, as Linux gives them.
  int fd = kFirstDescriptor;
  while (descriptors_.count(fd) != 0) ++fd;
  descriptors_[fd] = Descriptor{std::move(node), access, path};
  return fd;
}

SystemResult<std::string> FakeFileSystem::WorkingDirectory() {
  return Perform<SystemResult<std::string>>(Call::kWorkingDirectory, working_directory_, {}, [&] {
    // A working directory that was removed can no longer be had.
    const Found found = Walk(working_directory_, true);
    if (found.node == nullptr) return Failed<std::string>(found.error);
    return Succeeded(working_directory_);
  });
}

// The birth time is left to the callers, because Describe takes it from the link itself and not
// from the node described here. Links and special entries keep the default kind.
EntryAttributes FakeFileSystem::AttributesOf(const Node& node) const {
  EntryAttributes attributes;
  if (node.kind == Kind::kFile) attributes.kind = EntryKind::kRegularFile;
  if (node.kind == Kind::kDirectory) attributes.kind = EntryKind::kDirectory;
  attributes.identity = {kDevice, node.inode};
  // A coarse clock gives a change in the same tick the same time.
  attributes.modified = coarse_clock_ ? 0 : node.modified;
  // As tmpfs measures a folder: by its entries.
  attributes.size = node.kind == Kind::kDirectory ? 20 * node.children.size()
                                                   : static_cast<std::uint64_t>(node.contents.size());
  return attributes;
}

SystemResult<DirectoryListing> FakeFileSystem::ListDirectory(const std::string& path) {
  return Perform<SystemResult<DirectoryListing>>(Call::kListDirectory, path, {}, [&] {
    const Found found = Walk(path, true);
    if (found.node == nullptr) return Failed<DirectoryListing>(found.error);
    if (found.node->kind != Kind::kDirectory) return Failed<DirectoryListing>(ENOTDIR);
    if ((found.node->mode & kOwnerRead) == 0) return Failed<DirectoryListing>(EACCES);
    DirectoryListing listing;
    // Taken in the same call as the names, so the folder's change count belongs to exactly this
    // list.
    listing.directory = AttributesOf(*found.node);
    listing.directory.birth = found.node->birth_time;
    for (const auto& child : found.node->children) listing.names.push_back(child.first);
    return Succeeded(std::move(listing));
  });
}

EntryAttributes FakeFileSystem::Describe(const std::string& path) {
  // A failed stat leaves the entry as the real one does: kOther, no identity; a dangling link
  // keeps its own birth.
  return Perform<SystemResult<EntryAttributes>>(Call::kDescribe, path, {},
                                                [&] {
                                                  // Two walks: this one finds whether the entry exists
                                                  // and gives its birth time, and the second follows a
                                                  // link for the other attributes. When only the
                                                  // second fails, the call still succeeds.
                                                  const Found itself = Walk(path, false);
                                                  if (itself.node == nullptr)
                                                    return Failed<EntryAttributes>(itself.error);
                                                  const Found found = Walk(path, true);
                                                  EntryAttributes attributes;
                                                  if (found.node != nullptr)
                                                    attributes = AttributesOf(*found.node);
                                                  if (birth_times_kept_)
                                                    attributes.birth = itself.node->birth_time;
                                                  return Succeeded(attributes);
                                                })
      .value;
}

// Compares the path as the caller wrote it, so "d" and "./d" count apart. Failed listings count
// too.
int FakeFileSystem::ListingsOf(const std::string& path) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const CallRecord& c) {
    return c.call == Call::kListDirectory && c.path == path;
  }));
}

// The caller gets only the value; the reason for a refusal can be seen in the call record.
bool FakeFileSystem::Writable(const std::string& path) {
  return Perform<SystemResult<bool>>(Call::kWritable, path, {},
                                     [&] {
                                       const Found found = Walk(path, true);
                                       if (found.node == nullptr) return Failed<bool>(found.error);
                                       if (read_only_) return Failed<bool>(EROFS);
                                       if ((found.node->mode & kOwnerWrite) == 0)
                                         return Failed<bool>(EACCES);
                                       return Succeeded(true);
                                     })
      .value;
}

SystemResult<int> FakeFileSystem::Open(const std::string& path, Access access) {
  return Perform<SystemResult<int>>(Call::kOpen, path, access, [&] {
    const Found found = Walk(path, true);
    if (found.node == nullptr) return Failed<int>(found.error);
    const Node& node = *found.node;
    // An access that is neither read-only nor write-only needs both permissions.
    const bool reads = access != Access::kWriteOnly;
    const bool writes = access != Access::kReadOnly;
    // The order of these tests decides the error when several apply: opening a folder for writing
    // on a read-only system gives EISDIR, not EROFS.
    if (node.kind == Kind::kDirectory && writes) return Failed<int>(EISDIR);
    // Opening a FIFO would wait for the other end; here it is refused at once.
    if (node.kind == Kind::kSpecial) return Failed<int>(ENXIO);
    if (writes && read_only_) return Failed<int>(EROFS);
    if ((reads && (node.mode & kOwnerRead) == 0) || (writes && (node.mode & kOwnerWrite) == 0)) {
      return Failed<int>(EACCES);
    }
    // Taken last, so a refused open uses up no descriptor.
    const int fd = NewDescriptor(found.node, access, path);
    if (fd == -1) return Failed<int>(EMFILE);
    return Succeeded(fd);
  });
}

SystemStatus FakeFileSystem::CreateExclusive(const std::string& path) {
  return Perform<SystemStatus>(Call::kCreateExclusive, path, {}, [&] {
    // The last part is not followed, so even a dangling link counts as existing, as with O_EXCL.
    const Found found = Walk(path, false);
    if (found.node != nullptr) return SystemStatus{EEXIST};
    // Without a parent the walk failed before the last part, and its own error is the answer.
    if (found.parent == nullptr) return SystemStatus{found.error};
    if (read_only_) return SystemStatus{EROFS};
    if ((found.parent->mode & kOwnerWrite) == 0) return SystemStatus{EACCES};
    // The create holds a descriptor for a moment.
    if (descriptors_.size() >= kDescriptorLimit) return SystemStatus{EMFILE};
    found.parent->Put(found.name, MakeNode(Kind::kFile, kCreatedMode));
    return SystemStatus{};
  });
}

SystemResult<std::size_t> FakeFileSystem::ReadAt(int fd, std::span<char> bytes,
                                                 std::int64_t offset) {
  return Perform<SystemResult<std::size_t>>(Call::kReadAt, PathOf(fd), {}, [&] {
    const auto found = descriptors_.find(fd);
    // Access was fixed at opening; a later change of the file's mode does not affect an open
    // descriptor.
    if (found == descriptors_.end() || found->second.access == Access::kWriteOnly) {
      return Failed<std::size_t>(EBADF);
    }
    const Node& node = *found->second.node;
    if (node.kind == Kind::kDirectory) return Failed<std::size_t>(EISDIR);
    if (offset < 0) return Failed<std::size_t>(EINVAL);
    return Succeeded(node.contents.Read(bytes, offset));
  });
}

SystemResult<std::size_t> FakeFileSystem::WriteAt(int fd, std::span<const char> bytes,
                                                  std::int64_t offset) {
  return Perform<SystemResult<std::size_t>>(Call::kWriteAt, PathOf(fd), {}, [&] {
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end() || found->second.access == Access::kReadOnly) {
      return Failed<std::size_t>(EBADF);
    }
    if (offset < 0) return Failed<std::size_t>(EINVAL);
    // Takes all the bytes: free_space_ is not consulted here, so a full disk has to be planned
    // with FailCall.
    found->second.node->contents.Write(bytes, offset);
    return Succeeded(bytes.size());
  });
}

SystemResult<std::int64_t> FakeFileSystem::Size(int fd) {
  return Perform<SystemResult<std::int64_t>>(Call::kSize, PathOf(fd), {}, [&] {
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end()) return Failed<std::int64_t>(EBADF);
    const Node& node = *found->second.node;
    if (node.kind == Kind::kDirectory) return Succeeded(kFolderSize);
    return Succeeded(node.contents.size());
  });
}

// The same numbers as in the attributes, so a descriptor can be compared with an entry found by
// path.
SystemResult<FileIdentity> FakeFileSystem::Identity(int fd) {
  return Perform<SystemResult<FileIdentity>>(Call::kIdentity, PathOf(fd), {}, [&] {
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end()) return Failed<FileIdentity>(EBADF);
    return Succeeded(FileIdentity{kDevice, found->second.node->inode});
  });
}

SystemStatus FakeFileSystem::Truncate(int fd) {
  return Perform<SystemStatus>(Call::kTruncate, PathOf(fd), {}, [&] {
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end()) return SystemStatus{EBADF};
    // Linux's answer for a descriptor not open for writing.
    if (found->second.access == Access::kReadOnly) return SystemStatus{EINVAL};
    found->second.node->contents.Resize(0);
    return SystemStatus{};
  });
}

SystemStatus FakeFileSystem::Close(int fd) {
  // Taken before the descriptor is erased, as PathOf would find nothing afterwards.
  const std::string path = PathOf(fd);
  // Linux frees the descriptor even when close fails, so a planned failure frees it too.
  const bool was_open = descriptors_.erase(fd) == 1;
  return Perform<SystemStatus>(Call::kClose, path, {},
                               [&] { return SystemStatus{was_open ? 0 : EBADF}; });
}

SystemStatus FakeFileSystem::Unlink(const std::string& path) {
  return Perform<SystemStatus>(Call::kUnlink, path, {}, [&] {
    // The last part is not followed, so a link is removed and its target stays.
    const Found found = Walk(path, false);
    if (found.node == nullptr) return SystemStatus{found.error};
    if (found.node->kind == Kind::kDirectory) return SystemStatus{EISDIR};
    if (read_only_) return SystemStatus{EROFS};
    // The folder's mode decides, not the file's: a read-only file in a writable folder can be
    // removed.
    if ((found.parent->mode & kOwnerWrite) == 0) return SystemStatus{EACCES};
    // Open descriptors keep the file itself.
    found.parent->Remove(found.name);
    return SystemStatus{};
  });
}

SystemResult<std::uint64_t> FakeFileSystem::FreeSpace(const std::string& directory) {
  return Perform<SystemResult<std::uint64_t>>(Call::kFreeSpace, directory, {}, [&] {
    const Found found = Walk(directory, true);
    if (found.node == nullptr) return Failed<std::uint64_t>(found.error);
    return Succeeded(free_space_);
  });
}

// Looks up one name in a held folder and follows no link. It goes by the descriptor's node, so it
// still finds the right folder after that folder was moved or its path given to another. A null
// parent means that the descriptor itself was no good.
FakeFileSystem::Found FakeFileSystem::InFolder(int folder, const std::string& name) const {
  Found found;
  found.name = name;
  const auto descriptor = descriptors_.find(folder);
  if (descriptor == descriptors_.end()) {
    found.error = EBADF;
  } else if (descriptor->second.node->kind != Kind::kDirectory) {
    found.error = ENOTDIR;
  } else {
    found.parent = descriptor->second.node;
    found.node = found.parent->Find(name);
    if (found.node == nullptr) found.error = ENOENT;
  }
  return found;
}

// Builds the text for call records and descriptors without doubling a slash: "/" and "a" give
// "/a", "/d" and "a" give "/d/a".
std::string FakeFileSystem::PathIn(int folder, const std::string& name) const {
  const std::string path = PathOf(folder);
  return path.empty() || path.back() != '/' ? path + "/" + name : path + name;
}

SystemResult<HeldFolder> FakeFileSystem::OpenFolder(const std::string& path) {
  // Made absolute so that the paths PathIn builds from this descriptor are full ones. A plain "."
  // becomes the working directory itself, without a "/." at the end.
  const std::string absolute = path == "."                            ? working_directory_
                               : !path.empty() && path.front() == '/' ? path
                                                                      : working_directory_ + "/" + path;
  return Perform<SystemResult<HeldFolder>>(Call::kOpenFolder, absolute, {}, [&] {
    const Found found = Walk(absolute, true);
    if (found.node == nullptr) return Failed<HeldFolder>(found.error);
    if (found.node->kind != Kind::kDirectory) return Failed<HeldFolder>(ENOTDIR);
    int fd = -1;
    // In this mode the folder must also exist on the real disk, and the caller gets a real
    // descriptor for it. The fake node is entered under the same number, so the calls here still
    // work on the tree in memory.
    if (real_folders_) {
      fd = open(absolute.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd == -1) return Failed<HeldFolder>(errno);
      descriptors_[fd] = Descriptor{found.node, Access::kReadOnly, absolute};
    } else {
      fd = NewDescriptor(found.node, Access::kReadOnly, absolute);
    }
    if (fd == -1) return Failed<HeldFolder>(EMFILE);
    return Succeeded(HeldFolder{fd, FileIdentity{kDevice, found.node->inode}});
  });
}

SystemResult<int> FakeFileSystem::CreateUnnamed(int folder) {
  return Perform<SystemResult<int>>(Call::kCreateUnnamed, PathOf(folder), Access::kWriteOnly, [&] {
    // Only the parent matters here: it shows whether the descriptor stands for a folder.
    const Found found = InFolder(folder, ".");
    if (found.parent == nullptr) return Failed<int>(found.error);
    // The answer of a file system without O_TMPFILE, which lets a test drive the caller's other
    // way of creating its output.
    if (!unnamed_files_) return Failed<int>(EOPNOTSUPP);
    if (read_only_) return Failed<int>(EROFS);
    if ((found.parent->mode & kOwnerWrite) == 0) return Failed<int>(EACCES);
    // In no folder: it goes with its last descriptor.
    const int fd = NewDescriptor(MakeNode(Kind::kFile, kCreatedMode), Access::kWriteOnly,
                                 PathIn(folder, "(unnamed)"));
    if (fd == -1) return Failed<int>(EMFILE);
    return Succeeded(fd);
  });
}

SystemResult<int> FakeFileSystem::CreateOpen(int folder, const std::string& name) {
  const std::string path = PathIn(folder, name);
  return Perform<SystemResult<int>>(Call::kCreateOpen, path, Access::kWriteOnly, [&] {
    const Found found = InFolder(folder, name);
    if (found.node != nullptr) return Failed<int>(EEXIST);
    if (found.parent == nullptr) return Failed<int>(found.error);
    if (read_only_) return Failed<int>(EROFS);
    if ((found.parent->mode & kOwnerWrite) == 0) return Failed<int>(EACCES);
    std::shared_ptr<Node> node = MakeNode(Kind::kFile, kCreatedMode);
    // The descriptor comes before the entry, so that a refusal with EMFILE leaves no file behind
    // in the folder.
    const int fd = NewDescriptor(node, Access::kWriteOnly, path);
    if (fd == -1) return Failed<int>(EMFILE);
    found.parent->Put(found.name, std::move(node));
    return Succeeded(fd);
  });
}

SystemResult<int> FakeFileSystem::OpenWriteNoFollow(int folder, const std::string& name) {
  const std::string path = PathIn(folder, name);
  return Perform<SystemResult<int>>(Call::kOpenWriteNoFollow, path, Access::kWriteOnly, [&] {
    const Found found = InFolder(folder, name);
    if (found.node == nullptr) return Failed<int>(found.error);
    // As with O_NOFOLLOW, a link is refused even when its target could be written. The file's old
    // contents are kept; cutting them is left to Truncate.
    if (found.node->kind == Kind::kLink) return Failed<int>(ELOOP);
    if (found.node->kind == Kind::kDirectory) return Failed<int>(EISDIR);
    if (found.node->kind == Kind::kSpecial) return Failed<int>(ENXIO);
    if (read_only_) return Failed<int>(EROFS);
    if ((found.node->mode & kOwnerWrite) == 0) return Failed<int>(EACCES);
    const int fd = NewDescriptor(found.node, Access::kWriteOnly, path);
    if (fd == -1) return Failed<int>(EMFILE);
    return Succeeded(fd);
  });
}

// A plain question that is neither counted nor recorded, so FailCall cannot make it fail.
bool FakeFileSystem::CanNameUnnamed(int fd) {
  return descriptors_.count(fd) != 0 && unnamed_linkable_;
}

SystemStatus FakeFileSystem::LinkOpenFile(int fd, int folder, const std::string& name) {
  return Perform<SystemStatus>(Call::kLinkOpenFile, PathIn(folder, name), {}, [&] {
    const auto descriptor = descriptors_.find(fd);
    if (descriptor == descriptors_.end()) return SystemStatus{EBADF};
    if (!unnamed_linkable_) return SystemStatus{ENOENT};
    const Found found = InFolder(folder, name);
    // An existing name is never replaced, as with linkat; replacing one takes Rename.
    if (found.node != nullptr) return SystemStatus{EEXIST};
    if (found.parent == nullptr) return SystemStatus{found.error};
    if (read_only_) return SystemStatus{EROFS};
    if ((found.parent->mode & kOwnerWrite) == 0) return SystemStatus{EACCES};
    // The folder now shares the node with the descriptor, so later writes through the descriptor
    // show under the new name.
    found.parent->Put(found.name, descriptor->second.node);
    return SystemStatus{};
  });
}

SystemStatus FakeFileSystem::Rename(int folder, const std::string& from, const std::string& to) {
  return Perform<SystemStatus>(
      Call::kRename, PathIn(folder, from) + " -> " + PathIn(folder, to), {}, [&] {
        const Found source = InFolder(folder, from);
        if (source.node == nullptr) return SystemStatus{source.error};
        const Found target = InFolder(folder, to);
        // Both names are in the same folder, so a single check of the folder's mode below covers
        // the removal and the addition.
        if (target.parent == nullptr) return SystemStatus{target.error};
        if (target.node != nullptr && target.node->kind == Kind::kDirectory) {
          return SystemStatus{EISDIR};
        }
        if (read_only_) return SystemStatus{EROFS};
        if ((source.parent->mode & kOwnerWrite) == 0) return SystemStatus{EACCES};
        // Two names of one file: rename does nothing and both stay. Without this test the source
        // name would be lost.
        if (target.node == source.node) return SystemStatus{};
        std::shared_ptr<Node> node = source.node;
        source.parent->Remove(source.name);
        // Replaces an existing target in one step as far as callers can see; descriptors open on
        // the old file keep it.
        target.parent->Put(target.name, std::move(node));
        return SystemStatus{};
      });
}

// Counted as the same kind as Unlink, so an nth given to FailCall or AfterCall runs over both.
SystemStatus FakeFileSystem::UnlinkIn(int folder, const std::string& name) {
  return Perform<SystemStatus>(Call::kUnlink, PathIn(folder, name), {}, [&] {
    const Found found = InFolder(folder, name);
    if (found.node == nullptr) return SystemStatus{found.error};
    if (found.node->kind == Kind::kDirectory) return SystemStatus{EISDIR};
    if (read_only_) return SystemStatus{EROFS};
    if ((found.parent->mode & kOwnerWrite) == 0) return SystemStatus{EACCES};
    found.parent->Remove(found.name);
    return SystemStatus{};
  });
}

// Moves an entry behind the program's back, for instance from a hook, without counting a call. The
// source must exist and is not followed if it is a link. A moved folder keeps its node, so
// descriptors held on it stay good.
void FakeFileSystem::MoveEntry(const std::string& from, const std::string& to) {
  const Found source = Walk(from, false);
  std::shared_ptr<Node> node = source.node;
  source.parent->Remove(source.name);
  Place(to, std::move(node));
}

SystemStatus FakeFileSystem::FlushData(int fd) {
  // Nothing is buffered, so there is only the descriptor to check; the call matters for its record
  // and for planned failures.
  return Perform<SystemStatus>(Call::kFlushData, PathOf(fd), {}, [&] {
    if (descriptors_.find(fd) == descriptors_.end()) return SystemStatus{EBADF};
    return SystemStatus{};
  });
}

namespace {

// The names below `folder` that stand for `node`.
template <typename Node>
std::uint64_t NamesFor(const Node& folder, const Node* node) {
  std::uint64_t names = 0;
  for (const auto& [name, child] : folder.children) {
    if (child.get() == node) ++names;
    // Only folders have children. A link keeps its target as text, so the search does not go
    // through it.
    if (!child->children.empty()) names += NamesFor(*child, node);
  }
  return names;
}

}  // namespace

SystemResult<std::uint64_t> FakeFileSystem::LinkCount(int fd) {
  return Perform<SystemResult<std::uint64_t>>(Call::kLinkCount, PathOf(fd), {}, [&] {
    const auto found = descriptors_.find(fd);
    if (found == descriptors_.end()) return Failed<std::uint64_t>(EBADF);
    // Counted afresh from the root, with no stored number to keep in step: an unnamed file gives
    // 0, and 1 once LinkOpenFile has named it. A second hard link makes it 2.
    return Succeeded(NamesFor(*root_, found->second.node.get()));
  });
}

// A link is not followed, so it gives false even when it leads to a regular file. A bad descriptor
// or a missing name gives false as well.
bool FakeFileSystem::IsOwnRegularFile(int folder, const std::string& name) {
  const Found found = InFolder(folder, name);
  return found.node != nullptr && found.node->kind == Kind::kFile && !found.node->foreign;
}

bool FakeFileSystem::ProcessGone(int pid) {
  // This process is never gone, even when it is not in the list; another process counts as running
  // only if it is listed.
  return pid != getpid() && std::find(running_processes_.begin(), running_processes_.end(),
                                      pid) == running_processes_.end();
}

// Marks the entry itself, not a link's target, and the path must exist. Only IsOwnRegularFile
// looks at the mark; the permission checks do not.
void FakeFileSystem::SetForeign(const std::string& path) { Walk(path, false).node->foreign = true; }

}  // namespace kelmar::testing
