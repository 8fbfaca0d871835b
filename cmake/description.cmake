# The package's summary and description, for CPack's Debian package and RPM, from the one
# place the source package keeps them: the Description field of debian/control. Its
# continuation lines lose their leading space, and a " ." line is an empty line.
file(READ "${PROJECT_SOURCE_DIR}/debian/control" kelmar_control)
if(NOT kelmar_control MATCHES "\nDescription: ([^\n]+)\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "debian/control: no Description with continuation lines")
endif()
set(KELMAR_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n$" "" kelmar_description "\n${CMAKE_MATCH_2}")
string(REPLACE "\n " "\n" kelmar_description "${kelmar_description}")
string(REPLACE "\n.\n" "\n\n" kelmar_description "${kelmar_description}")
string(SUBSTRING "${kelmar_description}" 1 -1 KELMAR_DESCRIPTION)
set_property(DIRECTORY APPEND
             PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/debian/control")
