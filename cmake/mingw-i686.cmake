# 32-bit Windows build, cross-compiled with mingw-w64; programs run under Wine.
# TELVAR_MINGW_DEPS names the folder that .ci/windows.sh fills: OpenSSL and
# GoogleTest built for mingw under prefix/, the Boost and RapidJSON headers
# under headers/.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# The posix-thread compilers: the win32-thread ones have no std::mutex.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

set(TELVAR_MINGW_DEPS "" CACHE PATH "Folder of the mingw builds of the dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TELVAR_MINGW_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
if(TELVAR_MINGW_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TELVAR_MINGW_DEPS}/prefix)
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${TELVAR_MINGW_DEPS}/headers)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${TELVAR_MINGW_DEPS}/headers)
  set(OPENSSL_ROOT_DIR ${TELVAR_MINGW_DEPS}/prefix)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every module links the compiler's runtime DLLs: with a static runtime each
# DLL would have an unwinder of its own, and an exception thrown in a plug-in
# would end the process instead of reaching the library's caller. Programs
# and the library go to one folder with copies of those DLLs, where Windows
# looks first.
get_property(TELVAR_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT TELVAR_IN_TRY_COMPILE)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  foreach(runtime libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
      OUTPUT_VARIABLE runtimePath OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(COPY ${runtimePath} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
endif()
