# Debian's hardening, as dpkg-buildflags gives it for the target's
# architecture: fortified C library calls, the stack protector, a read-only
# relocation table bound at start (relro, bind-now), and a position
# independent executable. Only the hardening is taken: the build type keeps
# its own optimisation and debug information, and the format check stays a
# warning, as every other warning is unless MIRVEL_WERROR is on. Without
# dpkg-buildflags (not a Debian system) nothing changes.
find_program(MIRVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT MIRVEL_DPKG_BUILDFLAGS)
  return()
endif()

# A cross build names the Debian architecture it builds for (the toolchain
# files set MIRVEL_DEBIAN_ARCH).
set(hardening_environment DEB_BUILD_MAINT_OPTIONS=hardening=+all)
if(MIRVEL_DEBIAN_ARCH)
  list(APPEND hardening_environment DEB_HOST_ARCH=${MIRVEL_DEBIAN_ARCH})
endif()

function(mirvel_debian_flags name out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${hardening_environment} ${MIRVEL_DPKG_BUILDFLAGS} --get ${name}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    set(flags "")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # Optimisation, debug information and file paths are the build type's.
  list(FILTER flags EXCLUDE REGEX "^-(g[0-9]*|O[0-9sgz]?|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  list(TRANSFORM flags REPLACE "^-Werror=" "-W")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

mirvel_debian_flags(CPPFLAGS hardening_cppflags)
mirvel_debian_flags(CXXFLAGS hardening_cxxflags)
mirvel_debian_flags(LDFLAGS hardening_ldflags)
# _FORTIFY_SOURCE works only where the compiler optimises, and says so in
# a warning in a build that does not.
set(fortified "$<NOT:$<CONFIG:Debug>>")
foreach(flag IN LISTS hardening_cppflags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    target_compile_options(mirvel_options INTERFACE "$<${fortified}:${flag}>")
  else()
    target_compile_options(mirvel_options INTERFACE "${flag}")
  endif()
endforeach()
target_compile_options(mirvel_options INTERFACE ${hardening_cxxflags})
target_link_options(mirvel_options INTERFACE ${hardening_ldflags})

# The compiler may build position-dependent code by default; dpkg-buildflags
# counts on Debian's, which does not.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
