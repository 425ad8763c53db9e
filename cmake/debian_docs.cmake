# The documents a Debian package carries, made from the repository's own: the machine-readable
# copyright file from LICENSE and the changelog in Debian's format from CHANGELOG.md. Both are
# written at configure time (a change to either source configures again) and gzip-compressed
# by the build; the man pages are compressed the same way.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(ZEBRI_DOC_DIR ${CMAKE_BINARY_DIR}/doc)

# copyright: the licence text indented by one blank, its empty lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" terms "${licence}")
string(REGEX REPLACE "\n+$" "" terms "${terms}")
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${ZEBRI_DOC_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${PROJECT_NAME}\n"
     "Upstream-Contact: ${ZEBRI_MAINTAINER}\n\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n\n"
     "License: Expat\n ${terms}\n")

# Day of the week of a date, as Debian's changelog writes it (Sakamoto's method).
function(zebri_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# changelog: each "## <version> (<yyyy>-<mm>-<dd>)" of CHANGELOG.md an entry, each "- " item a
# "  * " line, continuation lines kept under it. A time "<hh>:<mm>" (UTC) after the day orders two
# versions of one day; without it the entry is dated at midnight.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md lines)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(changelog "")
set(trailer "")
set(first_version "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])( ([0-2][0-9]:[0-5][0-9]))?\\)$")
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    set(month_text ${CMAKE_MATCH_3})
    set(day_text ${CMAKE_MATCH_4})
    set(time "00:00")
    if(NOT "${CMAKE_MATCH_6}" STREQUAL "")
      set(time ${CMAKE_MATCH_6})
    endif()
    if(first_version STREQUAL "")
      set(first_version ${version})
    endif()
    # Leading zeros would read as octal in math().
    string(REGEX REPLACE "^0" "" month "${month_text}")
    string(REGEX REPLACE "^0" "" day "${day_text}")
    zebri_weekday(${year} ${month} ${day} weekday)
    math(EXPR index "${month} - 1")
    list(GET months ${index} month_name)
    string(APPEND changelog "${trailer}${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${ZEBRI_MAINTAINER}  ${weekday}, ${day_text} ${month_name} ${year} ${time}:00 +0000\n\n")
  elseif(NOT version STREQUAL "" AND line MATCHES "^- (.*)")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(NOT version STREQUAL "" AND line MATCHES "^  +(.*)")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT first_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md starts with ${first_version}, the project is ${PROJECT_VERSION}")
endif()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
file(WRITE ${ZEBRI_DOC_DIR}/changelog "${changelog}${trailer}")

# Compressed as Debian wants it: at the highest level, without name or time stamp.
find_program(ZEBRI_GZIP gzip REQUIRED)
set(ZEBRI_GZIPPED)
# zebri_gzip(INPUT): INPUT compressed to compressed/<its name>.gz in the build folder.
function(zebri_gzip input)
  get_filename_component(name ${input} NAME)
  set(plain ${CMAKE_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${plain}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${input} ${plain}
                     COMMAND ${ZEBRI_GZIP} -9nf ${plain}
                     DEPENDS ${input} VERBATIM)
  set(ZEBRI_GZIPPED ${ZEBRI_GZIPPED} ${plain}.gz PARENT_SCOPE)
endfunction()
