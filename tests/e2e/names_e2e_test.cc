// Linux names on the command line and at the prompt, stable aliases, paths that look like
// switches, --version and --help.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/command_tail.h"
#include "files/file_system.h"
#include "scenario.h"
#include "support/build_platform.h"
#include "support/temp_dir.h"

namespace kelmar::testing {
namespace {

// The prompt stands below the listing, wherever that leaves it, and waits for a key.
bool WaitForPrompt(PtySession& session) {
  return session.WaitUntil(
      [&] { return RowWith(session, kPrompt) != 0 && session.screen().cursor_visible(); });
}

// `answer` typed at the prompt in `cwd`, whose listing shows `listed`, repairs `input`.
void ExpectRepairAtThePrompt(const std::string& cwd, const std::string& listed,
                             const std::string& answer, const std::string& input) {
  std::filesystem::remove(cwd + "/fixed.sit");
  PtySession session(InDirectory(cwd));
  ASSERT_TRUE(WaitForPrompt(session)) << session.Dump();
  EXPECT_NE(RowWith(session, listed), 0) << session.Dump();
  session.Send(answer + "\r");
  ExpectEnded(session, 0);
  EXPECT_TRUE(ReadBytes(cwd + "/fixed.sit") == RepairedBytes(input));
}

// A run with `args` in `cwd` repairs `input` into cwd/fixed.sit and ends on the title screen.
void ExpectRepair(const std::string& cwd, std::vector<std::string> args, const std::string& input) {
  std::filesystem::remove(cwd + "/fixed.sit");
  PtySession session(InDirectory(cwd, std::move(args)));
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_TRUE(ReadBytes(cwd + "/fixed.sit") == RepairedBytes(input));
}

// Writes `bytes` to `path` as a file born after `older`. File times tick coarsely, so a file
// made in the same tick is made again until its birth is later: no fixed pause, however fine
// or coarse this disk's clock.
bool WriteYounger(const std::string& path, const std::string& bytes, const std::string& older) {
  PosixFileSystem file_system;
  const EntryBirthTime before = file_system.Describe(older).birth;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    std::filesystem::remove(path);
    WriteBytes(path, bytes);
    if (file_system.Describe(path).birth > before) return true;
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

// Everything in `dir` with its contents, so that a test can say nothing changed.
std::map<std::string, std::string> Contents(const TempDir& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string path = entry.path().string();
    contents[path] = entry.is_regular_file() ? ReadBytes(path) : "<not a file>";
  }
  return contents;
}

TEST(NamesE2e, ALongNameRepairsFromTheCommandLineAndFromThePrompt) {
  TempDir dir;
  const std::string times = PatternBytes(3000);
  const std::string helvetica = PatternBytes(2000);
  WriteBytes(dir / "Times New Roman.sit", times);
  WriteBytes(dir / "helvetica.sit", helvetica);

  struct Case {
    std::vector<std::string> args;
    const std::string* input;
  };
  const Case kCases[] = {
      {{"Times New Roman"}, &times},
      {{"Times", "New", "Roman"}, &times},  // joined by one blank each
      {{"times new roman.sit"}, &times},
      {{"Helvetica"}, &helvetica},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.front());
    ExpectRepair(dir.path(), c.args, *c.input);
    EXPECT_TRUE(ReadBytes(dir / "Times New Roman.sit") == times);
  }

  for (const char* answer : {"Times New Roman", "TIMES NEW ROMAN", "\"Times New Roman\""}) {
    SCOPED_TRACE(answer);
    // The listing shows the alias.
    ExpectRepairAtThePrompt(dir.path(), "TIMESN~1.SIT", answer, times);
  }
}

TEST(NamesE2e, CodePage437NamesRepairInEitherCase) {
  TempDir dir;
  const std::string input = PatternBytes(1500);
  WriteBytes(dir / "\u00FCber.sit", input);
  for (const char* name : {"\u00FCber", "\u00DCBER", "\u00FCBER.SIT"}) {
    SCOPED_TRACE(name);
    ExpectRepair(dir.path(), {name}, input);
  }
  ExpectRepairAtThePrompt(dir.path(), "\u00FCBER    .SIT", "\u00DCber", input);
}

TEST(NamesE2e, TheFirstHighByteOfCodePage437IsANameCharacter) {
  // Ç is byte 128, ç its lower case.
  TempDir dir;
  const std::string input = PatternBytes(1200);
  WriteBytes(dir / "\u00C7ava.sit", input);
  ExpectRepairAtThePrompt(dir.path(), "\u00C7AVA    .SIT", "\u00E7ava", input);
  ExpectRepair(dir.path(), {"\u00C7AVA"}, input);
}

TEST(NamesE2e, AnAliasHoldsStillWhenANewerFileArrives) {
  TempDir dir;
  const std::string first = PatternBytes(1200);
  WriteBytes(dir / "Times New Roman.sit", first);
  PosixFileSystem file_system;
  if (!kBuildReadsBirthTimes) {
    // A build that reads no birth times (the portable one on Linux) names by byte order alone:
    // the newer file, first in that order, takes the alias.
    ExpectRepair(dir.path(), {"timesn~1"}, first);
    const std::string newer = PatternBytes(900);
    WriteBytes(dir / "Times Nb.sit", newer);
    ExpectRepair(dir.path(), {"timesn~1"}, newer);
    ExpectRepair(dir.path(), {"timesn~2"}, first);
    return;
  }
  if (!file_system.Describe(dir / "Times New Roman.sit").birth) {
    GTEST_SKIP() << "this file system keeps no birth times; byte order alone names its files";
  }
  ExpectRepair(dir.path(), {"timesn~1"}, first);
  // Before it in byte order, after it in time.
  ASSERT_TRUE(WriteYounger(dir / "Times Nb.sit", PatternBytes(900), dir / "Times New Roman.sit"));
  ExpectRepair(dir.path(), {"timesn~1"}, first);

  PtySession session(InDirectory(dir.path()));
  ASSERT_TRUE(WaitForPrompt(session)) << session.Dump();
  // In the byte order of the real names, each with the alias it claimed.
  const int row = RowWith(session, "TIMESN~2.SIT");
  ASSERT_NE(row, 0) << session.Dump();
  EXPECT_EQ(session.RowBytes(row).substr(0, 48),
            "TIMESN~2.SIT      TIMESN~1.SIT      FIXED   .SIT");
  session.Send("\r");
  ExpectEnded(session, 0);
}

TEST(NamesE2e, AbsolutePathsThatHoldSlashHRepair) {
  TempDir dir;
  std::filesystem::create_directories(dir / "hx/Long Folder");
  std::filesystem::create_directory(dir / "work");
  const std::string input = PatternBytes(4000);
  WriteBytes(dir / "hx/FONTS.SIT", input);
  WriteBytes(dir / "hx/Long Folder/Serif Bold.sit", input);
  // The output is written to the working directory.
  for (const std::string& name :
       {dir / "hx/FONTS", dir / "hx/fonts.sit", dir / "hx/Long Folder/Serif Bold"}) {
    SCOPED_TRACE(name);
    ExpectRepair(dir / "work", {name}, input);
  }
  // A switch still asks for help.
  std::filesystem::remove(dir / "work/fixed.sit");
  PtySession session(InDirectory(dir / "work", {dir / "hx/FONTS", "/h"}));
  ExpectEnded(session, 0);
  ExpectTitleScreen(session);
  EXPECT_FALSE(std::filesystem::exists(dir / "work/fixed.sit"));
}

TEST(NamesE2e, BadLinuxNamesEndOnTheFailureScreenWithNothingChanged) {
  TempDir dir;
  std::filesystem::create_directory(dir / "A Folder.sit");
  WriteBytes(dir / "Times New Roman.sit", PatternBytes(1000));
  WriteBytes(dir / ".Hidden Font.sit", PatternBytes(1000));
  ASSERT_EQ(mkfifo((dir / "Named Pipe.sit").c_str(), 0600), 0);
  const int unix_socket = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_NE(unix_socket, -1);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir / "Unix Socket.sit";
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(unix_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const auto before = Contents(dir);
  for (const std::string& name :
       {std::string("Times New Romans"), std::string(".Hidden Font"), std::string("Named Pipe"),
        std::string("Unix Socket"), std::string("A Folder"),
        std::string("No Such Folder/Times New Roman"), std::string("Times\x01New Roman"),
        std::string("D:\\X")}) {
    SCOPED_TRACE(name);
    PtySession session(InDirectory(dir.path(), {name}));
    ExpectEnded(session, 1);
    ExpectFailureScreen(session);
    EXPECT_EQ(Contents(dir), before);
  }
  close(unix_socket);
}

TEST(NamesE2e, VersionPrintsOneLineAndTouchesNoTerminal) {
  TempDir dir;
  PtyOptions options;
  options.args = {"--version"};
  options.cwd = dir.path();
  options.stdout_path = dir / "out";
  PtySession session(options);
  ExpectEnded(session, 0);
  EXPECT_EQ(ReadBytes(dir / "out"), std::string("kelmar ") + KELMAR_VERSION + "\n");
  // Nothing reached the terminal: not a byte, so no cursor report was asked for either.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(session.RowBytes(row), Padded("")) << row;
  EXPECT_EQ(session.cursor_row(), 1);
  EXPECT_EQ(session.cursor_column(), 1);
}

// What `kelmar OPTION` printed to a pipe, run with a pseudo-terminal as its controlling
// terminal, standard input and standard error. The terminal stays open here, so whatever the run
// writes to it, through /dev/tty as well, waits to be read.
struct OptionRun {
  std::string printed;
  int status = -1;
  std::string terminal_bytes;
  bool settings_kept = false;  // what `stty -g` shows, before and after
};

OptionRun RunOnTerminal(const char* option) {
  OptionRun run;
  int master = -1;
  int slave = -1;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  EXPECT_EQ(tcgetattr(slave, &before), 0);
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const std::string binary =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kelmar").string();
  const pid_t pid = fork();
  EXPECT_NE(pid, -1);
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(out[1], 1);
    dup2(slave, 2);
    execl(binary.c_str(), binary.c_str(), option, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    run.printed.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
    run.terminal_bytes.append(buffer, static_cast<std::size_t>(n));
  }
  termios after{};
  EXPECT_EQ(tcgetattr(slave, &after), 0);
  run.settings_kept = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                      before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                      std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0 &&
                      cfgetispeed(&before) == cfgetispeed(&after) &&
                      cfgetospeed(&before) == cfgetospeed(&after);
  close(master);
  close(slave);
  return run;
}

TEST(NamesE2e, VersionAndHelpSendNotAByteToTheControllingTerminal) {
  struct Case {
    const char* option;
    std::string printed;
  };
  const Case kCases[] = {
      {"--version", std::string("kelmar ") + KELMAR_VERSION + "\n"},
      {"--help", UsageText()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.option);
    const OptionRun run = RunOnTerminal(c.option);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.printed, c.printed);
    EXPECT_EQ(run.terminal_bytes, "") << "bytes reached the terminal";
    EXPECT_TRUE(run.settings_kept) << "the terminal's settings changed";
  }
}

TEST(NamesE2e, HelpThroughAPipeToHeadGivesTheSynopsis) {
  const std::string binary =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kelmar").string();
  FILE* pipe = popen(("'" + binary + "' --help </dev/null | head -1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string line;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) line.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(line, "Usage: kelmar [NAME[.sit] | /H | --version]\n");
}

TEST(NamesE2e, UpperCaseVersionIsANameToRepair) {
  // The Linux options are matched as typed: "--VERSION" names an archive, which is not there.
  TempDir dir;
  PtySession session(InDirectory(dir.path(), {"--VERSION"}));
  ExpectEnded(session, 1);
  ExpectFailureScreen(session);
}

// 30 folders deep, far past the 64 characters DOS kept a current directory within.
TEST(NamesE2e, ThirtyFoldersDeepTheListingTypedNamesAndTheCommandLineWork) {
  TempDir dir;
  const std::string input = PatternBytes(2500);
  struct Case {
    const char* folder;     // the name of each level, with its number after it
    const char* dos_level;  // the last level as the directory line shows it
  };
  const Case kCases[] = {
      {"folder", "FOLDER30"},
      {"Long Folder Name ", "LONGFO~1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder);
    std::string deep = dir.path();
    for (int level = 1; level <= 30; ++level) {
      deep += "/" + std::string(c.folder) + (level < 10 ? "0" : "") + std::to_string(level);
    }
    std::filesystem::create_directories(deep);
    WriteBytes(deep + "/FONTS.SIT", input);
    ExpectRepair(deep, {"fonts"}, input);
    ExpectRepair(deep, {"FONTS.SIT"}, input);
    ExpectRepairAtThePrompt(deep, "FONTS   .SIT", "fonts", input);

    // The directory line shows the whole path, over as many rows as it takes.
    PtySession session(InDirectory(deep));
    ASSERT_TRUE(WaitForPrompt(session)) << session.Dump();
    std::string shown;
    for (int row = 1; row <= 25 && shown.find(c.dos_level) == std::string::npos; ++row) {
      shown += session.RowUtf8(row);
    }
    EXPECT_NE(shown.find("C:\\"), std::string::npos) << session.Dump();
    EXPECT_NE(shown.find(std::string("\\") + c.dos_level), std::string::npos) << session.Dump();
    session.Send("\r");
    ExpectEnded(session, 0);
  }
}

// The Linux name is looked for in the user's own spelling, on the command line as at the prompt.
TEST(NamesE2e, OfTwoCaseTwinsTheOneSpelledAsTypedOpens) {
  TempDir dir;
  const std::string upper = PatternBytes(1800);
  const std::string lower = PatternBytes(2600);
  WriteBytes(dir / "Case Twin.sit", upper);
  WriteBytes(dir / "case twin.sit", lower);
  struct Case {
    const char* typed;
    const std::string* input;
  };
  const Case kCases[] = {
      {"case twin", &lower},     {"Case Twin", &upper}, {"case twin.sit", &lower},
      {"Case Twin.SIT", &upper}, {"CASE TWIN", &upper},  // neither: the first in byte order
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    ExpectRepair(dir.path(), {c.typed}, *c.input);
    // The prompt takes a base name alone.
    const std::string typed = c.typed;
    if (typed.find('.') == std::string::npos) {
      ExpectRepairAtThePrompt(dir.path(), "CASETW~1.SIT", typed, *c.input);
    }
  }
  EXPECT_TRUE(ReadBytes(dir / "Case Twin.sit") == upper);
  EXPECT_TRUE(ReadBytes(dir / "case twin.sit") == lower);
}

}  // namespace
}  // namespace kelmar::testing
