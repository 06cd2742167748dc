# The firmware's part of a package version (1.0.0+<part>), from its version text:
#
#   hlx520_package_version_part(<text> <out-var>)
#
# Letters, digits and dots stay as they are; any other character, "+" included, becomes "+" and its two hex
# digits ("E1;00" is E1+3B00). A Debian version and a file name can hold the result, and two texts never give
# one part: E1;00;00, E1-00-00 and E1.00.00 stay three.
function(hlx520_package_version_part text out_var)
  set(part "")
  string(LENGTH "${text}" length)
  if(length GREATER 0)
    math(EXPR last "${length} - 1")
    foreach(at RANGE ${last})
      string(SUBSTRING "${text}" ${at} 1 char)
      if(char MATCHES "^[A-Za-z0-9.]$")
        string(APPEND part "${char}")
      else()
        string(HEX "${char}" hex)
        string(TOUPPER "${hex}" hex)
        string(APPEND part "+${hex}")
      endif()
    endforeach()
  endif()
  set(${out_var} "${part}" PARENT_SCOPE)
endfunction()
