# Cross build for 64-bit ARM (Debian's arm64, Raspberry Pi OS 64-bit) with
# Debian's cross compiler (g++-aarch64-linux-gnu); the libraries come from
# Debian's multiarch (libfmt-dev:arm64 and the rest). The tests run under
# qemu-user.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The target's root is the system's own: multiarch puts the target's C
# library and loader beside the host's (libc6:arm64). qemu 7.2 with the cross
# compiler's root (-L /usr/aarch64-linux-gnu) breaks every child a test forks.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
# The Debian architecture: its hardening flags and the package's name.
set(MIRVEL_DEBIAN_ARCH arm64)
