# What a Windows build needs that Linux finds installed: the build-time tools of a host build, CLI11's
# headers without the rest of the host's include folder, and GoogleTest built from Debian's sources.

set(HLX520_HOST_TOOLS "" CACHE PATH "Build folder of a host (Linux) build that holds the build-time tools")
if(NOT HLX520_HOST_TOOLS)
  message(FATAL_ERROR "A Windows build runs the build-time tools of a host build: pass -DHLX520_HOST_TOOLS=<folder> "
                      "(scripts/build-windows.sh does)")
endif()
set(HLX520_WITH_WX OFF CACHE BOOL "" FORCE)

# The build-time tools by the paths a host build gives them.
foreach(tool IN ITEMS tools/resource_pack/hlx520-resource-pack tools/sample_firmware/hlx520-sample-firmware
                      tools/firmware_check/hlx520-firmware-check
                      resources/art/hlx520-art)
  get_filename_component(name ${tool} NAME)
  if(NOT EXISTS "${HLX520_HOST_TOOLS}/${tool}")
    message(FATAL_ERROR "no host tool ${HLX520_HOST_TOOLS}/${tool}: build it first")
  endif()
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${HLX520_HOST_TOOLS}/${tool}")
endforeach()

# CLI11 is header-only; a folder of its own keeps the host's other headers out of the cross-compiler.
set(HLX520_CLI11_ROOT /usr/include/CLI CACHE PATH "CLI11's header folder")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK ${HLX520_CLI11_ROOT} ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/cli11
                                              INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/cli11)

# GoogleTest from the sources Debian ships; each test executable is one CTest test, run whole under the
# emulator, since discovering the cases would run Wine at build time.
macro(hlx520_windows_gtest)
  set(HLX520_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${HLX520_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib IN ITEMS gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endmacro()

function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
endfunction()
