# Optimised builds take Debian's default build flags with every hardening feature (PIE, full RELRO
# with BIND_NOW, _FORTIFY_SOURCE, stack protector), as dpkg-buildflags gives them. Optimisation and
# debug info stay the build type's; the source and build folders are mapped out of the debug info
# and of __FILE__, so two build folders give the same programs. Sanitizer and fuzzer builds keep
# their own flags.
option(ZEBRI_HARDENING "Optimised builds with Debian's hardening flags and mapped build paths" ON)
if(ZEBRI_HARDENING AND NOT ZEBRI_SANITIZE AND NOT ZEBRI_FUZZ AND NOT ZEBRI_TSAN
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(ZEBRI_DPKG_BUILDFLAGS dpkg-buildflags)
  # A cross build asks for the flags of the machine it builds for.
  set(host_arch)
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(host_arch DEB_HOST_ARCH=arm64)
  endif()
  if(ZEBRI_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${host_arch}
                              ${ZEBRI_DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-f(file|debug|macro)-prefix-map=.*)$")
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flags})
      else()
        add_compile_options(${flags})
      endif()
    endforeach()
  else()
    message(STATUS "dpkg-buildflags not found: optimised builds without Debian's hardening flags")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  # The build folder last: it may lie inside the source folder, and the last matching map wins.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()
