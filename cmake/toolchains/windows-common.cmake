# What both Windows cross builds share: MinGW-w64's compilers for
# GALEVIEW_TARGET_TRIPLE (Debian's -posix ones: the POSIX thread model, which
# std::thread and GoogleTest need), the target's headers and libraries under
# /usr/TRIPLE, and wine running the built programs for ctest
# (scripts/wine-run.sh). A target's own file (windows-x64.cmake, ...) sets
# the triple and the processor, then includes this one.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${GALEVIEW_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GALEVIEW_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GALEVIEW_TARGET_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GALEVIEW_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
