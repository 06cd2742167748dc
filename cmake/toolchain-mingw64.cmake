# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (package g++-mingw-w64-x86-64-posix, the
# posix thread model, which std::thread needs). Programs are linked statically, so an .exe needs nothing
# beyond the system's own DLLs.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DHLX520_HOST_TOOLS=<dir>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HLX520_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HLX520_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HLX520_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HLX520_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW-w64 tree only; programs the build runs come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${HLX520_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Unicode Win32 calls throughout, and nothing from the C++ runtime's DLLs (libstdc++, libgcc, winpthread).
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# No link time in the programs: one commit and firmware give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# Test executables run under Wine when CTest starts them.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
