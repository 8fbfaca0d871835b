# Run by CPack on its staging tree before it packs, to lay the files out as Debian policy asks.
# - Manual pages gzipped, and no .comment section (the compiler versions) in the program; in
#   the RPM too.
# - Debian's package alone: changelogs gzipped, and every other file of the doc folder above
#   4 kB, the machine-readable copyright excepted (-9n: no name or time stamp, so the same
#   file gives the same bytes); changelog.Debian.gz, the packaging's own entry, for this
#   version, maintainer and day; a lintian override for the one tag that only an upload to
#   Debian could satisfy.
function(kelmar_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man[1-9]/*.[1-9]")
foreach(page IN LISTS pages)
  kelmar_gzip("${page}")
endforeach()

file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KELMAR_OBJCOPY}" --remove-section=.comment "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy --remove-section=.comment ${program} failed")
  endif()
endforeach()

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(GLOB doc_dirs LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/kelmar")
foreach(doc IN LISTS doc_dirs)
  execute_process(COMMAND date -u -R -d "${CPACK_KELMAR_RELEASE_DATE} 00:00:00"
                  OUTPUT_VARIABLE day OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "date: no day for ${CPACK_KELMAR_RELEASE_DATE}")
  endif()
  set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
  file(WRITE "${doc}/changelog.Debian"
       "kelmar (${version}) unstable; urgency=medium\n\n"
       "  * Packaged with CPack from the sources of kelmar ${CPACK_PACKAGE_VERSION}; the\n"
       "    program's own changes are in changelog.gz.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${day}\n")
  file(GLOB docs "${doc}/*")
  foreach(file IN LISTS docs)
    get_filename_component(name "${file}" NAME)
    file(SIZE "${file}" size)
    if(NOT name STREQUAL "copyright" AND (name MATCHES "^changelog" OR size GREATER 4096))
      kelmar_gzip("${file}")
    endif()
  endforeach()
endforeach()

# Lintian asks the first Debian revision to close the bug that announced the package (an ITP).
# This package is made by its authors and never uploaded to Debian, so there is none.
file(GLOB share_dirs LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share")
foreach(share IN LISTS share_dirs)
  file(WRITE "${share}/lintian/overrides/kelmar"
       "# Made by its authors, not uploaded to Debian: there is no ITP bug to close.\n"
       "kelmar: initial-upload-closes-no-bugs [usr/share/doc/kelmar/changelog.Debian.gz:1]\n")
endforeach()
