# Cross-compiling for 64-bit Windows with Debian's mingw-w64, in its posix threads flavour (which
# std::thread, std::mutex and std::condition_variable need).
#
# What was cross-built for Windows (Qt, libjpeg, GoogleTest) is found through CMAKE_FIND_ROOT_PATH:
# give their install prefixes on the command line, -DCMAKE_FIND_ROOT_PATH="qt;jpeg;gtest"; the
# mingw-w64 runtime is added here. Nothing of the build machine's own libraries is ever found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KARVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KARVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KARVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KARVO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KARVO_MINGW_TRIPLE}-ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${KARVO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "Ranlib")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KARVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their C and C++ runtime and the threads library inside, so that they need
# no DLL beside the ones Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
