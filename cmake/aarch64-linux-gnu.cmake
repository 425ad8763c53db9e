# Cross build for arm64 with Debian's cross compiler (g++-aarch64-linux-gnu). The arm64 libraries
# come from ZEBRI_ARM64_SYSROOT, a folder with Debian arm64 packages unpacked into it, kept apart
# from the machine's own libraries (scripts/test-arm64.sh makes it); the programs run under
# qemu-aarch64 with that folder as their root.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DZEBRI_ARM64_SYSROOT=<folder>
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# try_compile projects read this file again: they get the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEBRI_ARM64_SYSROOT)
if(NOT ZEBRI_ARM64_SYSROOT)
  set(ZEBRI_ARM64_SYSROOT $ENV{ZEBRI_ARM64_SYSROOT})
endif()
if(NOT IS_DIRECTORY "${ZEBRI_ARM64_SYSROOT}")
  message(FATAL_ERROR "ZEBRI_ARM64_SYSROOT must name the folder of the unpacked arm64 packages")
endif()

# Libraries, headers and package files from the folder only; programs (the build tools) from the
# machine. The compiler's own C and C++ libraries stay those of the cross compiler.
set(CMAKE_FIND_ROOT_PATH ${ZEBRI_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZEBRI_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZEBRI_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${ZEBRI_ARM64_SYSROOT}/usr/share/pkgconfig")
# The libraries' own dependencies are found there when linking.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${ZEBRI_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu:${ZEBRI_ARM64_SYSROOT}/lib/aarch64-linux-gnu")

# Test programs (and the test lists gtest_discover_tests takes from them) run under qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${ZEBRI_ARM64_SYSROOT})
