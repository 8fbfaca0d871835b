# The Debian package's machine-readable copyright file, made from LICENSE: its copyright line,
# and its licence text indented as a field's continuation lines, an empty line as " .".
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" kelmar_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" kelmar_copyright "${kelmar_license}")
string(FIND "${kelmar_license}" "Permission is hereby granted" kelmar_text_start)
if(NOT kelmar_copyright OR kelmar_text_start LESS 0)
  message(FATAL_ERROR "LICENSE: no copyright line or no licence text")
endif()
set(kelmar_copyright "${CMAKE_MATCH_1}")
string(SUBSTRING "${kelmar_license}" ${kelmar_text_start} -1 kelmar_license_text)
string(REGEX REPLACE "\n+$" "" kelmar_license_text "${kelmar_license_text}")
string(REPLACE "\n" "\n " kelmar_license_text " ${kelmar_license_text}")
string(REPLACE "\n \n" "\n .\n" kelmar_license_text "${kelmar_license_text}")
file(WRITE "${PROJECT_BINARY_DIR}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: kelmar\n"
     "\n"
     "Files: *\n"
     "Copyright: ${kelmar_copyright}\n"
     "License: Expat\n"
     "${kelmar_license_text}\n")
