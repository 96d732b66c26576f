# Linux on 64-bit ARM (arm64: 64-bit Raspberry Pi OS, Pi 3 and later).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GALEVIEW_TARGET_TRIPLE aarch64-linux-gnu)
set(GALEVIEW_TARGET_NAME linux-arm64)
set(GALEVIEW_QEMU /usr/bin/qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
