# Cross-compiling for Windows with Debian's MinGW-w64 compilers (the POSIX-threads variant, which
# std::thread and Qt need). The target is named by VERDANTH_MINGW_TRIPLET: x86_64-w64-mingw32
# (the default) or i686-w64-mingw32. It is read from the environment too, because CMake reads
# this file again for every try_compile and hands only the environment through.
if(NOT VERDANTH_MINGW_TRIPLET)
    if(DEFINED ENV{VERDANTH_MINGW_TRIPLET})
        set(VERDANTH_MINGW_TRIPLET "$ENV{VERDANTH_MINGW_TRIPLET}")
    else()
        set(VERDANTH_MINGW_TRIPLET x86_64-w64-mingw32)
    endif()
endif()
set(ENV{VERDANTH_MINGW_TRIPLET} "${VERDANTH_MINGW_TRIPLET}")

set(CMAKE_SYSTEM_NAME Windows)
if(VERDANTH_MINGW_TRIPLET MATCHES "^i686")
    set(CMAKE_SYSTEM_PROCESSOR x86)
else()
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()

set(CMAKE_C_COMPILER ${VERDANTH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VERDANTH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VERDANTH_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VERDANTH_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
