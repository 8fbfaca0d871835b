#!/bin/sh
# Prints the RPM's %changelog from CHANGELOG.md: for each "## VERSION - YYYY-MM-DD" an entry
# by PACKAGER for VERSION-RELEASE, each paragraph and each item of the release an item of it.
# Usage: rpm_changelog.sh CHANGELOG.md PACKAGER RELEASE
set -eu
awk -v who="$2" -v release="$3" '
  function day_of(date,   command, when) {
    command = "date -u -d " date " \"+%a %b %d %Y\""
    if ((command | getline when) <= 0) {
      print "rpm_changelog: no day for " date > "/dev/stderr"
      exit 1
    }
    close(command)
    return when
  }
  /^## [0-9][^ ]* - [0-9]+-[0-9]+-[0-9]+$/ {
    if (entries++) print ""
    print "* " day_of($4) " " who " - " $2 "-" release
    inside = 1; fresh = 1; next
  }
  /^#/ { inside = 0; next }
  !inside { next }
  /^[[:space:]]*$/ { fresh = 1; next }
  /^- / { print; fresh = 0; next }
  fresh { print "- " $0; fresh = 0; next }
  { sub(/^[[:space:]]*/, ""); print "  " $0 }
  END {
    if (!entries) { print "rpm_changelog: no release in the changelog" > "/dev/stderr"; exit 1 }
  }
' "$1"
