# The firmware a build embeds, checked at configure time with the updater's own reader, so that no build
# embeds an image its updater would refuse at start-up.
#
#   hlx520_check_firmware(<file> <version-var>)
#
# Stops configure with the reader's reason, file and line when the updater would refuse <file> or when it
# carries no printable version text; otherwise sets <version-var> to its version text. A native build
# compiles the check from the firmware sources (hlx520-firmware-check) on its own; a cross build runs the
# host build's copy. The result is kept for the same file content and the same reader sources.
set(HLX520_FIRMWARE_CHECK_SOURCES
    tools/firmware_check/main.cpp firmware/diagnosis.cpp firmware/file_extractor.cpp firmware/firmware_record.cpp
    firmware/identity.cpp firmware/image_check.cpp firmware/image_title.cpp firmware/pack_area.cpp
    firmware/record_reader.cpp firmware/text_file.cpp firmware/posix/regular_file.cpp common/hex_digit.cpp
    resources/resources.cpp)

function(hlx520_check_firmware file version_var)
  file(SHA256 "${file}" digest)
  set(key "${digest}")
  foreach(source IN LISTS HLX520_FIRMWARE_CHECK_SOURCES)
    file(SHA256 "${PROJECT_SOURCE_DIR}/${source}" source_digest)
    string(APPEND key "${source_digest}")
  endforeach()
  string(SHA256 key "${key}")
  if(HLX520_FIRMWARE_CHECKED STREQUAL key)
    set(${version_var} "${HLX520_FIRMWARE_CHECKED_VERSION}" PARENT_SCOPE)
    return()
  endif()

  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND "${HLX520_HOST_TOOLS}/tools/firmware_check/hlx520-firmware-check" "${file}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT output)
      set(output "the host build's firmware check did not run: ${status}")
    endif()
  else()
    set(sources "")
    foreach(source IN LISTS HLX520_FIRMWARE_CHECK_SOURCES)
      list(APPEND sources "${PROJECT_SOURCE_DIR}/${source}")
    endforeach()
    unset(hlx520_check_built CACHE)
    unset(hlx520_check_status CACHE)
    try_run(hlx520_check_status hlx520_check_built SOURCES ${sources}
            CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR};${CMAKE_BINARY_DIR}/generated"
            LINK_LIBRARIES Threads::Threads
            CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
            COMPILE_OUTPUT_VARIABLE compile_output RUN_OUTPUT_VARIABLE output ARGS "${file}")
    if(NOT hlx520_check_built)
      message(FATAL_ERROR "The firmware check could not be built:\n${compile_output}")
    endif()
    set(status "${hlx520_check_status}")
    string(STRIP "${output}" output)
    unset(hlx520_check_built CACHE)
    unset(hlx520_check_status CACHE)
  endif()

  if(NOT status EQUAL 0 OR NOT output MATCHES "^version: (.+)$")
    message(FATAL_ERROR "HLX520_FIRMWARE: the updater would refuse this firmware, so it is not embedded:\n"
                        "  ${output}\n"
                        "Mend the file, name another, or configure with -DHLX520_FIRMWARE=NONE for an updater "
                        "without an image.")
  endif()
  set(version "${CMAKE_MATCH_1}")
  set(HLX520_FIRMWARE_CHECKED "${key}" CACHE INTERNAL "")
  set(HLX520_FIRMWARE_CHECKED_VERSION "${version}" CACHE INTERNAL "")
  set(${version_var} "${version}" PARENT_SCOPE)
endfunction()
