# Cross-builds for 64-bit Windows with MinGW-w64 (the posix thread model, for
# std::thread). PLAYER_WINDOWS_DEPS is the prefix that scripts/build-windows
# fills with the dependencies built from Debian's sources; everything links
# statically, so player.exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(PLAYER_WINDOWS_DEPS "$ENV{PLAYER_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built dependencies")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${PLAYER_WINDOWS_DEPS})
set(CMAKE_PREFIX_PATH ${PLAYER_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers from the dependency prefix alone, with the system
# libraries a static link needs.
set(ENV{PKG_CONFIG_LIBDIR} "${PLAYER_WINDOWS_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/windows-pkg-config" CACHE FILEPATH "")

# FindGLEW looks for a static GLEW under MSVC's names alone.
set(GLEW_USE_STATIC_LIBS ON)
set(GLEW_STATIC_LIBRARY_RELEASE "${PLAYER_WINDOWS_DEPS}/lib/libglew32s.a" CACHE FILEPATH "")
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine, with the address layout not randomised:
# Debian's Wine has no preloader to keep the low addresses Windows programs
# expect free, and the kernel starts the loader's heap anywhere in the 1 GB
# after its image at 0x7d000000. About one start in five thousand the heap
# lands on 0x7ffe0000, where Windows keeps its shared user data, and the
# program ends at once with no output ("failed to map the shared user
# data"); a run of the tests starts about five hundred.
set(CMAKE_CROSSCOMPILING_EMULATOR setarch -R wine)
