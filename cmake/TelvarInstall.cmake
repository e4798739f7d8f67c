# What `cmake --install` puts in place for hosts: the shared library, the
# exported headers, a CMake package (find_package(telvar CONFIG) gives
# telvar::telvar) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TELVAR_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/telvar)

install(TARGETS telvar EXPORT telvarTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/telvar
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT telvarTargets
  NAMESPACE telvar::
  DESTINATION ${TELVAR_CMAKE_INSTALL_DIR})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/telvarConfig.cmake @ONLY CONTENT [[
include("${CMAKE_CURRENT_LIST_DIR}/telvarTargets.cmake")
]])
write_basic_package_version_file(${PROJECT_BINARY_DIR}/telvarConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/telvarConfig.cmake
  ${PROJECT_BINARY_DIR}/telvarConfigVersion.cmake
  DESTINATION ${TELVAR_CMAKE_INSTALL_DIR})

# The prefix is taken from the file's own place, so the package can move
# (and `cmake --install --prefix` may choose it late).
file(RELATIVE_PATH TELVAR_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TELVAR_PC_TO_PREFIX "${TELVAR_PC_TO_PREFIX}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/telvar.pc @ONLY CONTENT [[
prefix=${pcfiledir}/@TELVAR_PC_TO_PREFIX@
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@

Name: telvar
Description: Plug-in host library for network video recorders
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: -L${libdir} -ltelvar
]])
install(FILES ${PROJECT_BINARY_DIR}/telvar.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
