# The Debian package's own documents, made in the build folder (packaging/):
#   copyright             machine-readable (DEP-5), from packaging/debian/copyright.in with the
#                         icons' files listed by their package in kiv/icons/MANIFEST.tsv
#   changelog.Debian.gz   packaging/debian/changelog, compressed as Debian keeps it; its newest
#                         entry must be for the project's version and gives the Debian revision
#   man/<program>.1.gz    each program's manual page, made by help2man from the program's own
#                         --help and --version with the sections of packaging/man/<program>.h2m
# and the lintian overrides (packaging/lintian/norvale), each with its reason.
set(KIV_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(KIV_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/kiv/icons/MANIFEST.tsv ${KIV_PACKAGING_SOURCE}/debian/copyright.in
  ${KIV_PACKAGING_SOURCE}/debian/changelog)

# copyright: one Files paragraph per icon package.
file(STRINGS ${CMAKE_SOURCE_DIR}/kiv/icons/MANIFEST.tsv manifest)
list(POP_FRONT manifest)
set(icon_packages "")
foreach(line IN LISTS manifest)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 number)
  list(GET fields 2 package)
  string(MAKE_C_IDENTIFIER "${package}" key)
  list(APPEND icon_packages ${key})
  string(LENGTH "${number}" digits)
  while(digits LESS 4)
    string(PREPEND number 0)
    math(EXPR digits "${digits} + 1")
  endwhile()
  list(APPEND icons_${key} kiv/icons/png/${number}.png kiv/icons/png/${number}@2x.png)
endforeach()
list(REMOVE_DUPLICATES icon_packages)
file(READ ${KIV_PACKAGING_SOURCE}/debian/copyright.in copyright)
string(REGEX MATCHALL "{files:[^}]+}" slots "${copyright}")
set(slotted "")
foreach(slot IN LISTS slots)
  string(REGEX REPLACE "^{files:(.+)}$" "\\1" package "${slot}")
  string(MAKE_C_IDENTIFIER "${package}" key)
  if(NOT icons_${key})
    message(FATAL_ERROR "copyright.in names ${package}, which no icon in MANIFEST.tsv comes from")
  endif()
  list(APPEND slotted ${key})
  list(JOIN icons_${key} "\n " files)
  string(REPLACE "${slot}" "${files}" copyright "${copyright}")
endforeach()
foreach(key IN LISTS icon_packages)
  if(NOT key IN_LIST slotted)
    message(FATAL_ERROR "icons of ${key} in MANIFEST.tsv have no paragraph in copyright.in")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${KIV_PACKAGING_DIR}/copyright CONTENT "${copyright}")

# changelog: the newest entry names the version being packaged.
file(STRINGS ${KIV_PACKAGING_SOURCE}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^norvale \\(([^)]+)-([^)-]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: no entry 'norvale (VERSION-REVISION)' first")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog: newest entry is for ${CMAKE_MATCH_1}, "
    "the project is ${PROJECT_VERSION}")
endif()
set(KIV_DEBIAN_REVISION ${CMAKE_MATCH_2})
add_custom_command(OUTPUT ${KIV_PACKAGING_DIR}/changelog.Debian.gz
  COMMAND sh -c "gzip -9n -c '${KIV_PACKAGING_SOURCE}/debian/changelog' > '${KIV_PACKAGING_DIR}/changelog.Debian.gz'"
  DEPENDS ${KIV_PACKAGING_SOURCE}/debian/changelog VERBATIM)
set(packaging_outputs ${KIV_PACKAGING_DIR}/changelog.Debian.gz)

# Manual pages.
find_program(HELP2MAN help2man)
set(KIV_MAN_PAGES "")
if(HELP2MAN)
  foreach(program kiv-host kiv-sql kiv-serve)
    set(page ${KIV_PACKAGING_DIR}/man/${program}.1.gz)
    set(include ${KIV_PACKAGING_SOURCE}/man/${program}.h2m)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KIV_PACKAGING_DIR}/man
      COMMAND sh -c "'${HELP2MAN}' --no-info --section=1 --include='${include}' --no-discard-stderr '$<TARGET_FILE:${program}>' | gzip -9n > '${page}'"
      DEPENDS ${program} ${include} VERBATIM)
    list(APPEND KIV_MAN_PAGES ${page})
  endforeach()
  list(APPEND packaging_outputs ${KIV_MAN_PAGES})
else()
  message(STATUS "help2man not found: no manual pages (scripts/bootstrap.sh installs it)")
endif()
add_custom_target(packaging-files ALL DEPENDS ${packaging_outputs})

install(FILES ${KIV_PACKAGING_DIR}/copyright ${KIV_PACKAGING_DIR}/changelog.Debian.gz
  DESTINATION ${KIV_INSTALL_DOCDIR})
if(KIV_MAN_PAGES)
  install(FILES ${KIV_MAN_PAGES} DESTINATION share/man/man1)
endif()
install(FILES ${KIV_PACKAGING_SOURCE}/lintian/norvale DESTINATION share/lintian/overrides)
