# The designer keyword is compared with each command-line argument, ignoring case: anything but three
# ASCII letters (an empty word above all, which an empty argument would match) must stop the build here.
#
# Included by the root CMakeLists, or run alone to check one value:
#   cmake -DHLX520_DESIGNER_KEYWORD=<word> -P cmake/DesignerKeyword.cmake
function(hlx520_check_designer_keyword keyword)
  if(NOT keyword MATCHES "^[A-Za-z][A-Za-z][A-Za-z]$")
    message(FATAL_ERROR "HLX520_DESIGNER_KEYWORD must be exactly three ASCII letters (A-Z, a-z); "
                        "it is \"${keyword}\".")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  hlx520_check_designer_keyword("${HLX520_DESIGNER_KEYWORD}")
endif()
