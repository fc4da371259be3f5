# Cross build for 32-bit ARM with hard float (Debian's armhf, Raspberry Pi
# OS 32-bit) with Debian's cross compiler (g++-arm-linux-gnueabihf); the
# libraries come from Debian's multiarch (libfmt-dev:armhf and the rest).
# The tests run under qemu-user.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# The target's root is the system's own: multiarch puts the target's C
# library and loader beside the host's (libc6:armhf). qemu 7.2 with the cross
# compiler's root (-L /usr/arm-linux-gnueabihf) breaks every child a test forks.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /)
# The Debian architecture: its hardening flags and the package's name.
set(MIRVEL_DEBIAN_ARCH armhf)
