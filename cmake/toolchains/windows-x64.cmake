# Windows on x64 (64-bit Windows 10 and later), cross-built with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GALEVIEW_TARGET_TRIPLE x86_64-w64-mingw32)
set(GALEVIEW_TARGET_NAME windows-x64)
include(${CMAKE_CURRENT_LIST_DIR}/windows-common.cmake)
