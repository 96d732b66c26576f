# Windows x64, cross-built with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix:
# the POSIX thread model, which std::thread and GoogleTest need). Programs
# built here run under wine (scripts/wine-run.sh) for ctest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GALEVIEW_TARGET_TRIPLE x86_64-w64-mingw32)
set(GALEVIEW_TARGET_NAME windows-x64)

set(CMAKE_C_COMPILER ${GALEVIEW_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GALEVIEW_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GALEVIEW_TARGET_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GALEVIEW_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
