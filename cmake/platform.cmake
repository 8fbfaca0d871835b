# What the platform offers the program, found by trying each call rather than by the system's
# name, and written to kelmar_platform.h for the few files at the operating-system edge.
#
# KELMAR_PORTABLE builds kelmar from POSIX.1-2008 calls alone, as macOS and the BSDs have them.
# The checks then run under the same feature macros as the program, so on Linux they find none
# of its extensions and every fallback is built and tested here.
option(KELMAR_PORTABLE "Build kelmar from POSIX.1-2008 calls alone (macOS, the BSDs)" OFF)

include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)
include(CheckIncludeFileCXX)
include(CheckLinkerFlag)
include(CheckStructHasMember)

# The checks' answers are cached: a build folder switched between the modes asks again.
set(kelmar_checks
    KELMAR_SCREEN_NAMES_IN_POSIX KELMAR_SCREEN_NAMES_WITH__DARWIN_C_SOURCE
    KELMAR_SCREEN_NAMES_WITH___BSD_VISIBLE_1 KELMAR_SCREEN_NAMES_WITH__NETBSD_SOURCE
    KELMAR_LIBRARY_WITHOUT_GNU_SOURCE KELMAR_HAVE_STATX_CALL
    KELMAR_HAVE_SYS_SYSMACROS_H KELMAR_HAVE_MAKEDEV KELMAR_HAVE_ST_MTIMESPEC
    KELMAR_HAVE_ST_BIRTHTIM KELMAR_HAVE_ST_BIRTHTIMESPEC KELMAR_HAVE_GETDENTS64
    KELMAR_HAVE_O_TMPFILE KELMAR_HAVE_AT_EMPTY_PATH KELMAR_HAVE_PIPE2 KELMAR_HAVE_ENOMEDIUM
    KELMAR_HAVE_EMEDIUMTYPE KELMAR_HAVE_SIGPWR KELMAR_HAVE_SIGSTKFLT KELMAR_HAVE_SIGIO
    KELMAR_HAVE_SIGRTMIN)
if(DEFINED KELMAR_CHECKED_PORTABLE AND NOT KELMAR_CHECKED_PORTABLE STREQUAL KELMAR_PORTABLE)
  foreach(check ${kelmar_checks})
    unset(${check} CACHE)
  endforeach()
endif()
set(KELMAR_CHECKED_PORTABLE "${KELMAR_PORTABLE}" CACHE INTERNAL "The mode the checks ran in")

# The checks compile as the program does.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_EXTENSIONS OFF)
set(KELMAR_FEATURE_DEFINITIONS)
set(KELMAR_STRICT_OPTIONS)
if(KELMAR_PORTABLE)
  set(KELMAR_FEATURE_DEFINITIONS -D_POSIX_C_SOURCE=200809L)
  # g++ and clang++ define _GNU_SOURCE themselves where the C library is glibc.
  set(KELMAR_STRICT_OPTIONS -U_GNU_SOURCE)
  # The screen needs a few names that POSIX leaves out (SIGWINCH, the window size, the bytes
  # waiting); where strict feature macros hide them, the first of the platform's own macros
  # that shows them all is added.
  set(CMAKE_REQUIRED_DEFINITIONS ${KELMAR_STRICT_OPTIONS} ${KELMAR_FEATURE_DEFINITIONS})
  set(kelmar_screen_names "#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
int main() { struct winsize w {}; return SIGWINCH + TIOCGWINSZ + FIONREAD + w.ws_col; }
")
  check_cxx_source_compiles("${kelmar_screen_names}" KELMAR_SCREEN_NAMES_IN_POSIX)
  if(NOT KELMAR_SCREEN_NAMES_IN_POSIX)
    set(kelmar_extra_found OFF)
    foreach(extra _DARWIN_C_SOURCE __BSD_VISIBLE=1 _NETBSD_SOURCE)
      string(MAKE_C_IDENTIFIER "KELMAR_SCREEN_NAMES_WITH_${extra}" result)
      set(CMAKE_REQUIRED_DEFINITIONS ${KELMAR_STRICT_OPTIONS} ${KELMAR_FEATURE_DEFINITIONS}
          -D${extra})
      check_cxx_source_compiles("${kelmar_screen_names}" ${result})
      if(${result})
        list(APPEND KELMAR_FEATURE_DEFINITIONS -D${extra})
        set(kelmar_extra_found ON)
        break()
      endif()
    endforeach()
    # A system whose headers take no such macro: its own default feature macros, which the
    # checks below still read for what it lacks.
    if(NOT kelmar_extra_found)
      message(STATUS "KELMAR_PORTABLE: the screen's names need this system's default feature macros")
      set(KELMAR_FEATURE_DEFINITIONS)
      set(KELMAR_STRICT_OPTIONS)
    endif()
  endif()
  # libstdc++ on glibc needs _GNU_SOURCE for some of its own headers (<atomic>, <memory>):
  # where it does, only the file-system edge, which includes none of them, drops it. The
  # binary's imports are checked by a test either way.
  set(CMAKE_REQUIRED_DEFINITIONS ${KELMAR_STRICT_OPTIONS} ${KELMAR_FEATURE_DEFINITIONS})
  check_cxx_source_compiles("#include <atomic>\n#include <memory>\n#include <thread>\nint main() {}\n"
                            KELMAR_LIBRARY_WITHOUT_GNU_SOURCE)
endif()
set(CMAKE_REQUIRED_DEFINITIONS ${KELMAR_STRICT_OPTIONS} ${KELMAR_FEATURE_DEFINITIONS})

# Birth times: statx on Linux, a member of struct stat on the BSDs and macOS, else none.
check_cxx_symbol_exists(statx "sys/stat.h" KELMAR_HAVE_STATX_CALL)
check_include_file_cxx(sys/sysmacros.h KELMAR_HAVE_SYS_SYSMACROS_H)
if(KELMAR_HAVE_SYS_SYSMACROS_H)
  check_cxx_symbol_exists(makedev "sys/types.h;sys/sysmacros.h" KELMAR_HAVE_MAKEDEV)
else()
  check_cxx_symbol_exists(makedev "sys/types.h" KELMAR_HAVE_MAKEDEV)
endif()
# statx gives the device as its major and minor numbers.
if(KELMAR_HAVE_STATX_CALL AND KELMAR_HAVE_MAKEDEV)
  set(KELMAR_HAVE_STATX ON)
else()
  set(KELMAR_HAVE_STATX OFF)
endif()
# The change time as POSIX names it, or as macOS does.
check_struct_has_member("struct stat" st_mtimespec sys/stat.h KELMAR_HAVE_ST_MTIMESPEC LANGUAGE CXX)
check_struct_has_member("struct stat" st_birthtim sys/stat.h KELMAR_HAVE_ST_BIRTHTIM LANGUAGE CXX)
check_struct_has_member("struct stat" st_birthtimespec sys/stat.h KELMAR_HAVE_ST_BIRTHTIMESPEC
                        LANGUAGE CXX)

check_cxx_symbol_exists(getdents64 "dirent.h" KELMAR_HAVE_GETDENTS64)

# The unnamed output: a file made without a name, and a way to link it by its descriptor.
check_cxx_symbol_exists(O_TMPFILE "fcntl.h" KELMAR_HAVE_O_TMPFILE)
check_cxx_symbol_exists(AT_EMPTY_PATH "fcntl.h" KELMAR_HAVE_AT_EMPTY_PATH)
if(KELMAR_HAVE_O_TMPFILE AND KELMAR_HAVE_AT_EMPTY_PATH)
  set(KELMAR_HAVE_UNNAMED_FILES ON)
else()
  set(KELMAR_HAVE_UNNAMED_FILES OFF)
endif()

check_cxx_symbol_exists(pipe2 "unistd.h" KELMAR_HAVE_PIPE2)

# Error numbers and signals that not every system has.
check_cxx_symbol_exists(ENOMEDIUM "errno.h" KELMAR_HAVE_ENOMEDIUM)
check_cxx_symbol_exists(EMEDIUMTYPE "errno.h" KELMAR_HAVE_EMEDIUMTYPE)
check_cxx_symbol_exists(SIGPWR "signal.h" KELMAR_HAVE_SIGPWR)
check_cxx_symbol_exists(SIGSTKFLT "signal.h" KELMAR_HAVE_SIGSTKFLT)
check_cxx_symbol_exists(SIGIO "signal.h" KELMAR_HAVE_SIGIO)
check_cxx_symbol_exists(SIGRTMIN "signal.h" KELMAR_HAVE_SIGRTMIN)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_CXX_STANDARD)
unset(CMAKE_CXX_EXTENSIONS)

# Full RELRO where the linker knows it (the GNU and LLVM linkers; not Apple's).
check_linker_flag(CXX "LINKER:-z,relro" KELMAR_LINKER_HAS_RELRO)
check_linker_flag(CXX "LINKER:-z,now" KELMAR_LINKER_HAS_NOW)

set(KELMAR_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelmar_platform.h.in
               ${KELMAR_GENERATED_DIR}/kelmar_platform.h)

# The feature macros of the program's own sources (not of the tests, which may use Linux).
function(kelmar_platform_options target)
  target_compile_options(${target} PRIVATE ${KELMAR_FEATURE_DEFINITIONS})
  if(KELMAR_LIBRARY_WITHOUT_GNU_SOURCE)
    target_compile_options(${target} PRIVATE ${KELMAR_STRICT_OPTIONS})
  endif()
endfunction()
if(KELMAR_PORTABLE AND NOT KELMAR_LIBRARY_WITHOUT_GNU_SOURCE)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/files/file_system.cc PROPERTIES
                              COMPILE_OPTIONS "${KELMAR_STRICT_OPTIONS}")
endif()

# The C++ runtime linked into a Release kelmar, where the compiler driver can (GCC's and
# Clang's on Linux and the BSDs; Apple's links libc++ as a system library).
check_linker_flag(CXX "-static-libstdc++" KELMAR_LINKER_HAS_STATIC_LIBSTDCXX)
check_linker_flag(CXX "-static-libgcc" KELMAR_LINKER_HAS_STATIC_LIBGCC)
