# What the Windows builds (MinGW-w64, cmake/toolchains/windows-*.cmake) do in
# place of the Linux one: no pkg-config, libtelnet built from its source in
# third_party/, zlib from the MinGW-w64 archive, GoogleTest from Debian's
# sources, and every program linked statically, so that it needs nothing
# beside it on a Windows machine (or in a wine prefix).
set(GALEVIEW_LINK_STATIC ON)
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_options(-ffunction-sections -fdata-sections $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
# Windows 10 and later: AF_UNIX sockets, the console's virtual terminal mode.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)

find_library(ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_path(ZLIB_INCLUDE_DIR zlib.h REQUIRED)
find_package(ZLIB REQUIRED)

add_library(galeview_libtelnet STATIC ${PROJECT_SOURCE_DIR}/third_party/libtelnet/libtelnet.c)
target_include_directories(galeview_libtelnet SYSTEM PUBLIC ${PROJECT_SOURCE_DIR}/third_party/libtelnet)
target_compile_definitions(galeview_libtelnet PRIVATE HAVE_ZLIB)
target_link_libraries(galeview_libtelnet PRIVATE ZLIB::ZLIB)
add_library(PkgConfig::LIBTELNET ALIAS galeview_libtelnet)

if(GALEVIEW_TESTS)
  set(GALEVIEW_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${GALEVIEW_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
