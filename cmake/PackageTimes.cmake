# Run by cpack after it has installed the package's files into its staging folder (CPACK_PRE_BUILD_SCRIPTS):
# every file and folder takes the time SOURCE_DATE_EPOCH names (the commit's, from scripts/package.sh), so
# that the package's bytes do not depend on when it was built.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_TEMPORARY_INSTALL_DIRECTORY)
  execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
