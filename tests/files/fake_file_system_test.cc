/*
 * Holds the fake disk to the behaviour of a real one. One fixed script of calls runs first on a
 * temporary folder and then on a fake laid out alike, and the two texts it produces must be equal,
 * so the real disk supplies the expected answers. The script alters the disk as it goes, so each
 * layout serves for one run. The remaining tests use the fake alone, for what that comparison
 * can't show: refusals by mode, planned faults and hooks, call counts, and the order of birth and
 * change times.
 */
#include "support/fake_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace kelmar {
namespace {

using testing::Call;
using testing::FakeFileSystem;

// Has no default case, so a compiler that warns about unhandled enumerators points here when a
// kind is added. The "?" is reached only by a value outside the three.
const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::kRegularFile:
      return "file";
    case EntryKind::kDirectory:
      return "folder";
    case EntryKind::kOther:
      return "other";
  }
  return "?";
}

// The same calls on `fs` in the folder `root`, and what each gave, one line a call. Both disks
// hold: a.txt ("hello"), sub/b.txt, to-sub (a link to sub), dangling (a link to nowhere), fifo,
// and holes, a file of kHolesSize zeros. Modes are left out: the tests run as root, whom the
// real modes do not stop.
constexpr std::int64_t kHolesSize = std::int64_t{3} << 30;

// Lines name entries relative to `root`, so the differing roots of the two disks don't show up as
// a difference. The order of steps matters: `reader` stays open across the later write and the
// unlink of a.txt, to show what an already open descriptor sees.
std::string Transcript(FileSystem& fs, const std::string& root) {
  std::ostringstream out;
  const auto path = [&](const std::string& name) { return root + "/" + name; };
  // Symbolic names such as ENOENT make a mismatch readable in the test's output.
  const auto error_name = [](int number) { return number == 0 ? "ok" : strerrorname_np(number); };
  const auto open_file = [&](const std::string& name, Access access) {
    const SystemResult<int> opened = fs.Open(path(name), access);
    out << "open " << name << ": " << error_name(opened.error) << "\n";
    // A failed open yields -1, so a later call on it still leaves a line in the text instead of
    // stopping the script.
    return opened.ok() ? opened.value : -1;
  };
  const auto read_at = [&](int fd, std::size_t size, std::int64_t offset) {
    // The '?' filler would show up if a call reported more bytes than it had stored.
    std::string bytes(size, '?');
    const SystemResult<std::size_t> got = fs.ReadAt(fd, bytes, offset);
    bytes.resize(got.value);
    // Zero bytes become the digit '0' so that gaps can be seen in the text; none of the contents
    // used here has a real '0'.
    std::replace(bytes.begin(), bytes.end(), '\0', '0');
    out << "read " << size << " at " << offset << ": " << error_name(got.error) << " \"" << bytes
        << "\"\n";
  };

  SystemResult<DirectoryListing> listed = fs.ListDirectory(root);
  std::vector<std::string>& names = listed.value.names;
  // A real folder lists its names in no set order, so they are sorted before they are compared.
  std::sort(names.begin(), names.end());
  out << "list: " << error_name(listed.error) << " " << KindName(listed.value.directory.kind)
      << "\n";
  for (const std::string& name : names) {
    const EntryAttributes entry = fs.Describe(path(name));
    out << "  " << name << " " << KindName(entry.kind) << (fs.Writable(path(name)) ? " w" : "")
        << (entry.identity == FileIdentity{} ? " no identity" : "")
        << (entry.birth ? " born" : " no birth") << "\n";
  }
  out << "missing: " << (fs.Describe(path("missing")).birth ? "born" : "no birth") << "\n";
  for (const char* name : {"a.txt", "missing", "to-sub"}) {
    out << "list " << name << ": " << error_name(fs.ListDirectory(path(name)).error) << "\n";
  }

  open_file("missing", Access::kReadOnly);
  open_file("a.txt/x", Access::kReadOnly);
  open_file("sub", Access::kReadWrite);
  const int folder = open_file("sub", Access::kReadOnly);
  read_at(folder, 1, 0);
  out << "close folder: " << error_name(fs.Close(folder).error) << "\n";

  for (const char* name : {"a.txt", "none/x", "dangling", "new.txt"}) {
    out << "create " << name << ": " << error_name(fs.CreateExclusive(path(name)).error) << "\n";
  }

  const int reader = open_file("a.txt", Access::kReadOnly);
  read_at(reader, 3, 1);
  // Of "hello" only "lo" is left from offset 3, so this read comes up short; the next one starts
  // beyond the end.
  read_at(reader, 10, 3);
  read_at(reader, 4, 99);
  out << "write to a reader: " << error_name(fs.WriteAt(reader, std::string_view("x"), 0).error)
      << "\n";
  out << "truncate a reader: " << error_name(fs.Truncate(reader).error) << "\n";
  out << "size: " << fs.Size(reader).value << "\n";

  const int writer = open_file("a.txt", Access::kWriteOnly);
  read_at(writer, 1, 0);
  // The file is 5 bytes long, so writing 2 at offset 7 leaves a gap at 5 and 6 and makes the size
  // 9. `reader`, opened earlier, then reads "hello00XY".
  const SystemResult<std::size_t> written = fs.WriteAt(writer, std::string_view("XY"), 7);
  out << "write past the end: " << error_name(written.error) << " " << written.value << "\n";
  out << "size: " << fs.Size(writer).value << "\n";
  read_at(reader, 9, 0);
  out << "close writer: " << error_name(fs.Close(writer).error) << "\n";
  // Nothing may be opened between the two closes: a real system reuses the lowest free number, and
  // the second close would then hit the new file.
  out << "close again: " << error_name(fs.Close(writer).error) << "\n";

  // Far into a file, where only zeros were: writes that border one another, then one past the end.
  const int holes = open_file("holes", Access::kReadWrite);
  read_at(holes, 4, kHolesSize - 2);
  // 2.5 GiB: inside the 3 GiB of zeros, yet too large for a signed 32-bit offset.
  constexpr std::int64_t kFar = std::int64_t{5} << 29;
  // The writes touch on the right, on the left, and then overlap: XY, XYZ, WXYZ, WXVZ. The last
  // leaves a gap of three bytes after the old end. The first element spells out std::pair because
  // the bare braces after it take their type from it.
  for (const auto& [bytes, offset] : {std::pair{"XY", kFar},
                                      {"Z", kFar + 2},
                                      {"W", kFar - 1},
                                      {"V", kFar + 1},
                                      {"U", kHolesSize + 3}}) {
    out << "write " << bytes << ": " << fs.WriteAt(holes, std::string_view(bytes), offset).value
        << "\n";
  }
  // Gives "0WXVZ0", with one untouched zero on either side.
  read_at(holes, 6, kFar - 2);
  // Asks for 6 bytes but gets 5, "0000U", since the file now ends at kHolesSize + 4.
  read_at(holes, 6, kHolesSize - 1);
  out << "size: " << fs.Size(holes).value << "\n";
  out << "truncate: " << error_name(fs.Truncate(holes).error) << "\n";
  out << "size: " << fs.Size(holes).value << "\n";
  read_at(holes, 1, kFar);
  fs.Close(holes);

  const int through_link = open_file("to-sub/b.txt", Access::kReadWrite);
  const int direct = open_file("sub/b.txt", Access::kReadOnly);
  out << "same file: "
      << (fs.Identity(through_link).value == fs.Identity(direct).value ? "yes" : "no") << "\n";
  fs.Close(through_link);
  fs.Close(direct);

  for (const char* name : {"sub", "missing", "dangling", "a.txt"}) {
    out << "unlink " << name << ": " << error_name(fs.Unlink(path(name)).error) << "\n";
  }
  read_at(reader, 5, 0);  // an open file outlives its name
  fs.Close(reader);
  out << "free space of missing: " << error_name(fs.FreeSpace(path("missing")).error) << "\n";
  // Only the error is recorded, as the amount free differs from disk to disk.
  out << "free space: " << error_name(fs.FreeSpace(root).error) << "\n";
  return out.str();
}

TEST(FakeFileSystem, AnswersAsTheRealOneDoes) {
  testing::TempDir dir;
  // Each temporary stream is closed at the end of its statement, so the contents are on disk
  // before the script reads them.
  std::ofstream(dir / "a.txt") << "hello";
  std::filesystem::create_directory(dir / "sub");
  std::ofstream(dir / "sub/b.txt") << "";
  std::filesystem::create_directory_symlink("sub", dir / "to-sub");
  std::filesystem::create_symlink("nowhere", dir / "dangling");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::ofstream(dir / "holes") << "";
  std::filesystem::resize_file(dir / "holes", kHolesSize);
  PosixFileSystem real;
  const std::string expected = Transcript(real, dir.path());

  FakeFileSystem fake;
  fake.AddFile("/work/a.txt", "hello");
  fake.AddFile("/work/sub/b.txt");
  fake.AddLink("/work/to-sub", "sub");
  fake.AddLink("/work/dangling", "nowhere");
  fake.AddSpecial("/work/fifo");
  fake.AddFile("/work/holes");
  fake.SetSize("/work/holes", kHolesSize);
  // A build that reads no birth times (the portable one on Linux) sees a disk that keeps none.
  if (!real.Describe(dir / "sub").birth) fake.set_birth_times_kept(false);
  EXPECT_EQ(Transcript(fake, "/work"), expected);
  // Failed opens hold no descriptor, so zero here means the script closed all it opened.
  EXPECT_EQ(fake.open_descriptors(), 0);
}

TEST(FakeFileSystem, ModesRefuseTheOwner) {
  FakeFileSystem fake;
  fake.AddFile("/ro.txt", "x", 0444);
  fake.AddDirectory("/locked", 0555);
  // Owner digit 3 is write plus search without read: the folder can't be listed, yet it counts as
  // writable.
  fake.AddDirectory("/unreadable", 0311);
  EXPECT_EQ(fake.Open("/ro.txt", Access::kReadWrite).error, EACCES);
  EXPECT_EQ(fake.Open("/ro.txt", Access::kWriteOnly).error, EACCES);
  EXPECT_TRUE(fake.Open("/ro.txt", Access::kReadOnly).ok());
  EXPECT_EQ(fake.CreateExclusive("/locked/new").error, EACCES);
  EXPECT_EQ(fake.ListDirectory("/unreadable").error, EACCES);
  // Listed before /rw.txt is added and the disk turns read-only, so the loop sees just the three
  // entries above, of which one grants its owner write.
  const SystemResult<DirectoryListing> root = fake.ListDirectory("/");
  ASSERT_TRUE(root.ok());
  for (const std::string& name : root.value.names) {
    EXPECT_EQ(fake.Writable("/" + name), name == "unreadable") << name;
  }

  fake.set_read_only(true);
  fake.AddFile("/rw.txt", "x");
  EXPECT_EQ(fake.Open("/rw.txt", Access::kWriteOnly).error, EROFS);
  EXPECT_EQ(fake.CreateExclusive("/new").error, EROFS);
  EXPECT_EQ(fake.Unlink("/rw.txt").error, EROFS);
}

TEST(FakeFileSystem, PlansFaultsAndHooksByCallAndCount) {
  FakeFileSystem fake;
  fake.AddFile("/a.txt", "hello");
  fake.AddFile("/b.txt", "bye");
  // Starting at the second open, two in a row fail: opens 2 and 3 give EIO, while 1 and 4 succeed.
  fake.FailCall(Call::kOpen, 2, EIO, 2);
  int hooked = 0;
  // The third open is one of the failing ones, so this also shows that a hook runs after a failed
  // call, with that call already counted.
  fake.AfterCall(Call::kOpen, 3, [&] { hooked = fake.CallCount(Call::kOpen); });
  const int first = fake.Open("/a.txt", Access::kReadOnly).value;
  EXPECT_EQ(fake.Open("/a.txt", Access::kReadOnly).error, EIO);
  EXPECT_EQ(fake.Open("/b.txt", Access::kReadOnly).error, EIO);
  EXPECT_EQ(hooked, 3);
  EXPECT_TRUE(fake.Open("/b.txt", Access::kReadOnly).ok());
  EXPECT_EQ(fake.open_descriptors(), 2) << "a failed open opens nothing";

  // A failed close frees the descriptor all the same.
  fake.FailCall(Call::kClose, 1, EIO);
  EXPECT_EQ(fake.Close(first).error, EIO);
  EXPECT_EQ(fake.open_descriptors(), 1);

  // Four opens and one close. The log is indexed from 0 while `nth` counts from 1 within a kind of
  // call, so the second open is calls()[1].
  ASSERT_EQ(fake.calls().size(), 5u);
  EXPECT_EQ(fake.calls()[1].call, Call::kOpen);
  EXPECT_EQ(fake.calls()[1].nth, 2);
  EXPECT_EQ(fake.calls()[1].error, EIO);
  EXPECT_EQ(fake.calls()[4].path, "/a.txt") << "a descriptor's call names its file";
}

TEST(FakeFileSystem, EntriesAreBornInTheOrderTheyAreMade) {
  FakeFileSystem fake;
  // Made in reverse alphabetical order, so that sorting by name can't pass for order of creation.
  fake.AddFile("/z.txt");
  fake.AddFile("/a.txt");
  EXPECT_LT(fake.BirthTimeOf("/z.txt"), fake.BirthTimeOf("/a.txt"));
  fake.SetBirthTime("/z.txt", 5);
  EXPECT_EQ(fake.BirthTimeOf("/z.txt"), 5);
  fake.AddHardLink("/again.txt", "/a.txt");
  EXPECT_EQ(fake.BirthTimeOf("/again.txt"), fake.BirthTimeOf("/a.txt"));
  EXPECT_EQ(fake.BirthTimeOf("/missing"), std::nullopt);

  // Through the interface: the entry's own birth, and none where the disk keeps none.
  fake.AddLink("/link", "/a.txt");
  EXPECT_EQ(fake.Describe("/z.txt").birth, EntryBirthTime(5));
  // The link was made after its target; had Describe followed it, the two births would be equal.
  EXPECT_GT(fake.Describe("/link").birth, fake.Describe("/a.txt").birth);
  EXPECT_EQ(fake.Describe("/missing").birth, std::nullopt);
  fake.set_birth_times_kept(false);
  EXPECT_EQ(fake.Describe("/z.txt").birth, std::nullopt);
}

TEST(FakeFileSystem, AFolderChangesWhenItsEntriesDo) {
  FakeFileSystem fake;
  fake.AddFile("/dir/a.txt");
  const std::int64_t before = fake.Describe("/dir").modified;
  EXPECT_EQ(fake.ListDirectory("/dir").value.directory.modified, before);
  fake.AddFile("/dir/a.txt", "new contents");
  EXPECT_EQ(fake.Describe("/dir").modified, before) << "contents are not entries";
  ASSERT_TRUE(fake.CreateExclusive("/dir/b.txt").ok());
  const std::int64_t created = fake.Describe("/dir").modified;
  EXPECT_NE(created, before);
  ASSERT_TRUE(fake.Unlink("/dir/b.txt").ok());
  EXPECT_NE(fake.Describe("/dir").modified, created);
  // Describe was called on the folder several times, but only the one ListDirectory counts.
  EXPECT_EQ(fake.ListingsOf("/dir"), 1);
}

}  // namespace
}  // namespace kelmar
