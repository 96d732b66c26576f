# Linux on 32-bit ARM with hardware floating point (armhf: 32-bit Raspberry
# Pi OS on a Pi 2 or later; Debian's armhf is ARMv7).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(GALEVIEW_TARGET_TRIPLE arm-linux-gnueabihf)
set(GALEVIEW_TARGET_NAME linux-armhf)
set(GALEVIEW_QEMU /usr/bin/qemu-arm)
# 64-bit file offsets and directory entries, as on the 64-bit targets: large
# files, and directories of a 64-bit file system (or under qemu on a 64-bit
# host) read to their end. And a 64-bit time_t (the C library's 64-bit time
# interfaces, glibc 2.34 and later), so the clock, file times and dates are
# right after 19 January 2038 03:14:07 UTC, when a 32-bit count of seconds
# runs out. The libraries the programs link take no time_t across their
# interfaces (the update gives and takes libcurl's times as curl_off_t).
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
