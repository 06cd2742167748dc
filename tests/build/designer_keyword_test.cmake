# Runs the designer keyword check on words it must take and words it must refuse.
#   cmake -DSOURCE=<project folder> -DWORK=<scratch folder> -P designer_keyword_test.cmake
cmake_minimum_required(VERSION 3.25)
set(accepted "DSN" "dsn" "Xyz")
# An empty word, too short, too long, a digit, a space, a non-ASCII letter.
set(refused "" "DS" "DSNX" "D5N" "D N" "DÄN")
set(CHECK "${SOURCE}/cmake/DesignerKeyword.cmake")
foreach(word IN LISTS accepted refused)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DHLX520_DESIGNER_KEYWORD=${word}" -P "${CHECK}"
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(word IN_LIST accepted)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "\"${word}\" was refused: ${err}")
    endif()
  elseif(status EQUAL 0 OR NOT err MATCHES "must be exactly three ASCII letters")
    message(SEND_ERROR "\"${word}\" was not refused with the rule: ${err}")
  endif()
endforeach()

# The project's configuration stops on a bad keyword before it builds anything.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" "-DHLX520_DESIGNER_KEYWORD="
                        -DHLX520_WITH_WX=OFF -DHLX520_WITH_TESTS=OFF
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK}")
if(status EQUAL 0 OR NOT err MATCHES "must be exactly three ASCII letters")
  message(SEND_ERROR "configuring with an empty keyword did not stop: ${err}")
endif()
