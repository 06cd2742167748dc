# The Debian package's relations as CPack will write them: it recommends bash-completion, without which the
# completion it ships for hlx520-flash is never loaded.
#   cmake -DCONFIG=<build>/CPackConfig.cmake -P recommends_test.cmake
include("${CONFIG}")
if(NOT CPACK_DEBIAN_PACKAGE_RECOMMENDS MATCHES "(^|, *)bash-completion($|[ ,(])")
  message(FATAL_ERROR "the package recommends '${CPACK_DEBIAN_PACKAGE_RECOMMENDS}', not bash-completion")
endif()
message(STATUS "the package recommends ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
