# Run by cpack once the files are in its staging folder: what a Debian
# package carries beyond the files of "cmake --install". The install rules
# stay as they are, so "cmake --install" keeps plain manual pages.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/bin")
  message(FATAL_ERROR "no staged install in ${root}")
endif()
set(docdir "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${docdir}")

# gzip -9n: no name and no time stamp, so the package is the same bytes
# on every build.
function(folio_gzip file)
  execute_process(COMMAND "${CPACK_FOLIO_GZIP}" -9nf "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${rc}")
  endif()
endfunction()

# Every manual page, also those added later.
file(GLOB_RECURSE pages "${root}/share/man/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  folio_gzip("${page}")
endforeach()

# The copyright file in the machine-readable format, its licence text
# taken from LICENSE so the two never disagree. Debian calls MIT "Expat".
file(READ "${CPACK_FOLIO_SOURCE_DIR}/LICENSE" licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby" start)
string(SUBSTRING "${licence}" ${start} -1 text)
string(STRIP "${text}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE "${docdir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holder}
License: Expat
 ${text}
")

file(COPY "${CPACK_FOLIO_SOURCE_DIR}/packaging/changelog" DESTINATION "${docdir}")
folio_gzip("${docdir}/changelog")
# The README is the user manual.
file(COPY "${CPACK_FOLIO_SOURCE_DIR}/README.md" DESTINATION "${docdir}")
# Hints lintian must not raise, each with its reason in the file.
set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
configure_file("${CPACK_FOLIO_SOURCE_DIR}/packaging/lintian-overrides"
  "${overrides}/${CPACK_PACKAGE_NAME}" COPYONLY)
file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}"
  "${docdir}/copyright" "${docdir}/changelog.gz" "${docdir}/README.md"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD "${root}/share/doc" "${docdir}" "${root}/share/lintian" "${overrides}"
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# The compiler's version notes: strip leaves them, a package needs none.
if(CPACK_FOLIO_OBJCOPY)
  file(GLOB programs "${root}/bin/*")
  foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_FOLIO_OBJCOPY}" --remove-section=.comment "${program}"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "objcopy ${program} failed: ${rc}")
    endif()
  endforeach()
endif()
