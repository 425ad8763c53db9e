# The date of the sources: SOURCE_DATE_EPOCH when it is given, else the time of the last commit,
# else now. It dates the man pages and every timestamp of the package, so two builds of the same
# commit give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZEBRI_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE ZEBRI_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT ZEBRI_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    string(TIMESTAMP ZEBRI_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${ZEBRI_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP ZEBRI_SOURCE_DATE "%Y-%m-%d" UTC)
