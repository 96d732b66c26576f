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

# Headers and libraries of the target come from the host's own /usr, in its
# multiarch directories; programs (pkg-config, python) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${GALEVIEW_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${GALEVIEW_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The test programs' dynamic loader and shared libraries are the multiarch
# ones under / (qemu's -L prefix is not used: with it a forked child hangs).
set(CMAKE_CROSSCOMPILING_EMULATOR ${GALEVIEW_QEMU})
