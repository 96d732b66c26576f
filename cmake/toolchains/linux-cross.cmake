# What every Linux cross build shares: Debian's cross compiler for
# GALEVIEW_TARGET_TRIPLE, the libraries of that architecture from Debian's
# multiarch packages (found through pkg-config's per-architecture
# directory), and qemu-user running the built programs for ctest. A target's
# own file (linux-arm64.cmake, ...) sets the triple, the processor and the
# qemu program, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${GALEVIEW_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${GALEVIEW_TARGET_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${GALEVIEW_TARGET_TRIPLE})

# The C++ runtime goes into every program (the door is wholly static
# anyway): the update and the test programs then need of the target's
# shared libraries only the C library and the ones they name.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")

# The C library too is the target architecture's multiarch one (libc6-dev:ARCH,
# the same release as the host's), not the older copy Debian's cross
# compiler keeps in /usr/TRIPLE: its headers in place of the compiler's own
# C library headers (-nostdinc, then the compiler's C++ and built-in headers
# and the multiarch ones, in the compiler's own order), its start files (-B)
# and its archives (-L) ahead of the cross copy's.
execute_process(COMMAND ${GALEVIEW_TARGET_TRIPLE}-gcc -print-libgcc-file-name
                OUTPUT_VARIABLE galeview_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(galeview_gcc_dir ${galeview_libgcc} DIRECTORY)
get_filename_component(galeview_gcc_version ${galeview_gcc_dir} NAME)
set(galeview_cxx_dir /usr/${GALEVIEW_TARGET_TRIPLE}/include/c++/${galeview_gcc_version})
set(galeview_c_includes "-isystem ${galeview_gcc_dir}/include -isystem /usr/include/${GALEVIEW_TARGET_TRIPLE} -isystem /usr/include")
if(NOT CMAKE_CXX_FLAGS_INIT MATCHES "-nostdinc")  # CMake may read this file twice
  string(APPEND CMAKE_C_FLAGS_INIT " -nostdinc ${galeview_c_includes}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -nostdinc -isystem ${galeview_cxx_dir} -isystem ${galeview_cxx_dir}/${GALEVIEW_TARGET_TRIPLE} -isystem ${galeview_cxx_dir}/backward ${galeview_c_includes}")
endif()
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -B/usr/lib/${GALEVIEW_TARGET_TRIPLE}/ -L/usr/lib/${GALEVIEW_TARGET_TRIPLE}")

# Headers and libraries of the target come from the host's own /usr, in its
# multiarch directories; programs (pkg-config, python) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${GALEVIEW_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${GALEVIEW_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The test programs' dynamic loader and shared libraries are the multiarch
# ones under / (qemu's -L prefix is not used: with it a forked child hangs).
set(CMAKE_CROSSCOMPILING_EMULATOR ${GALEVIEW_QEMU})
