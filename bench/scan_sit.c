// The floor of a case-blind search: one readdir pass over each folder named, printing the
// names that match *.sit in any letter case.
#define _GNU_SOURCE
#include <dirent.h>
#include <fnmatch.h>
#include <stdio.h>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    DIR* dir = opendir(argv[i]);
    if (dir == NULL) return 1;
    for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
      if (fnmatch("*.sit", entry->d_name, FNM_CASEFOLD) == 0) puts(entry->d_name);
    }
    closedir(dir);
  }
  return 0;
}
