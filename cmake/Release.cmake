# What a release build names itself by: the firmware it embeds (checked, with its version text and
# SHA-256, printed at configure), the build id that service records carry, and the package version.
#
# Sets for the folders:
#   HLX520_FIRMWARE_TEXT   the firmware text embedded; empty for NONE; the generated sample for an empty
#                          HLX520_FIRMWARE (resources/ generates it at build time)
#   HLX520_IMAGE_VERSION   its version text (empty for NONE)
#   HLX520_PACKAGE_VERSION <project version>+<image version>, the version of the Debian and Windows
#                          packages (also in the cache, for the packaging scripts)
#   HLX520_BUILD_ID        g<commit>[-dirty].<first 12 digits of the image's SHA-256, or sample/none>; no
#                          time, host or folder, so that two builds of one commit and firmware agree
include(${CMAKE_CURRENT_LIST_DIR}/FirmwareCheck.cmake)

# The version text the sample generator writes by default (tools/sample_firmware).
set(hlx520_sample_version "E1.00.00")

# A FILEPATH given on the command line is made absolute by CMake, so NONE may arrive as <dir>/NONE.
if(HLX520_FIRMWARE STREQUAL "NONE" OR (HLX520_FIRMWARE MATCHES "/NONE$" AND NOT EXISTS "${HLX520_FIRMWARE}"))
  set(HLX520_FIRMWARE_TEXT "")
  set(HLX520_IMAGE_VERSION "")
  set(image_tag none)
  message(STATUS "Embedded firmware: none (HLX520_FIRMWARE=NONE); the updater reports an invalid image")
elseif(HLX520_FIRMWARE STREQUAL "")
  set(HLX520_FIRMWARE_TEXT "${CMAKE_BINARY_DIR}/resources/sample/sample_firmware.mot")
  set(HLX520_IMAGE_VERSION "${hlx520_sample_version}")
  set(image_tag sample)
  message(STATUS "Embedded firmware: the sample image generated at build time, version ${HLX520_IMAGE_VERSION}")
else()
  get_filename_component(HLX520_FIRMWARE_TEXT "${HLX520_FIRMWARE}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  if(NOT EXISTS "${HLX520_FIRMWARE_TEXT}" OR IS_DIRECTORY "${HLX520_FIRMWARE_TEXT}")
    message(FATAL_ERROR "HLX520_FIRMWARE: no such file: ${HLX520_FIRMWARE_TEXT}")
  endif()
  # A changed file is checked again before it is embedded.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${HLX520_FIRMWARE_TEXT}")
  hlx520_check_firmware("${HLX520_FIRMWARE_TEXT}" HLX520_IMAGE_VERSION)
  file(SHA256 "${HLX520_FIRMWARE_TEXT}" image_digest)
  string(SUBSTRING "${image_digest}" 0 12 image_tag)
  message(STATUS "Embedded firmware: ${HLX520_FIRMWARE_TEXT}, version ${HLX520_IMAGE_VERSION}, SHA-256 ${image_digest}")
endif()

# The packages carry the firmware's version behind the updater's: dpkg and a reader of Apps & features
# order 1.0.0+E1.00.00 before 1.0.0+E1.02.00. A character a Debian version or a file name cannot hold is
# written as "+" and hex digits (cmake/PackageVersion.cmake), so that two texts never give one package
# version. A release takes only texts of letters, digits and dots (scripts/release.sh), which stay as they are.
include(${CMAKE_CURRENT_LIST_DIR}/PackageVersion.cmake)
set(package_version "${PROJECT_VERSION}")
if(HLX520_IMAGE_VERSION)
  hlx520_package_version_part("${HLX520_IMAGE_VERSION}" image_part)
  string(APPEND package_version "+${image_part}")
endif()
set(HLX520_PACKAGE_VERSION "${package_version}" CACHE INTERNAL "Version of the Debian and Windows packages")

find_package(Git QUIET)
set(commit "")
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  if(git_status EQUAL 0)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      string(APPEND commit "-dirty")
    endif()
  else()
    set(commit "")
  endif()
endif()
if(NOT commit)
  set(commit "unknown")
endif()
set(HLX520_BUILD_ID "g${commit}.${image_tag}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_id.h.in ${CMAKE_BINARY_DIR}/generated/build_id.h @ONLY)
