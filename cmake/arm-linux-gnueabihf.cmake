# Cross build for 32-bit ARM with hard float (Debian's armhf, Raspberry Pi
# OS 32-bit) with Debian's cross compiler (g++-arm-linux-gnueabihf); the
# libraries come from Debian's multiarch (libfmt-dev:armhf and the rest).
# The tests run under qemu-user, which finds the target's C library and
# loader under /usr/arm-linux-gnueabihf.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
# The Debian architecture: its hardening flags and the package's name.
set(MIRVEL_DEBIAN_ARCH armhf)
