# Windows on x86 (32-bit Windows 10 and later), cross-built with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GALEVIEW_TARGET_TRIPLE i686-w64-mingw32)
set(GALEVIEW_TARGET_NAME windows-x86)
include(${CMAKE_CURRENT_LIST_DIR}/windows-common.cmake)
