# The Debian package hlx520-updater: `cpack -G DEB` in a build folder makes
# hlx520-updater_<version>_<arch>.deb from the install rules (the four programs, stripped, the desktop
# entries, icons, manual pages, bash completion and documentation folder). scripts/package.sh configures a
# release build for it and checks the result with lintian.
#
# Only the install rules decide what goes in: tests, benchmarks and build tools have none. The package
# installs under /usr; configure with CMAKE_INSTALL_PREFIX=/usr so that the manual pages name the folders
# the package really uses.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hlx520-updater)
# The updater's version and the embedded firmware's (cmake/Release.cmake): 1.0.0+E1.02.00.
set(CPACK_PACKAGE_VERSION ${HLX520_PACKAGE_VERSION})
# The same maintainers sign packaging/doc/changelog and packaging/doc/copyright.
set(CPACK_PACKAGE_CONTACT "HLX-520 updater maintainers <hlx520-updater@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for the HLX-520 handheld radio")
set(CPACK_PACKAGE_DESCRIPTION [=[
Writes firmware into an HLX-520 handheld transceiver over a serial
programming cable: the updater wakes the radio's boot loader, checks that
radio model and firmware belong together, shows the version change and asks
for confirmation, then erases, writes and checks the radio's flash.

The package holds the desktop updater (hlx520-updater), the same updater
driven from the command line for benches, production lines and scripts
(hlx520-flash, which also writes several radios at once), the shop's
bench in a window, one tile per cable, that writes every radio connected to
it and counts the day's radios from the service log (hlx520-station), and a
simulated radio on a pseudo-terminal for tests and training
(hlx520-radio-sim).]=])

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package ships completion for hlx520-flash; it only works where bash-completion is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_STRIP_FILES ON)
# Stripped as Debian strips: without the compilers' .comment notes either.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB programs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/hlx520-*\")
    foreach(program IN LISTS programs)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
# Folders the install rules create get the usual 0755, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The files' times are the commit's, not the build's (SOURCE_DATE_EPOCH).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageTimes.cmake)

include(CPack)

# Everything the install rules take from the build, so that a packaging build need not build tests and
# benchmarks (scripts/package.sh builds this target and configures with CMAKE_SKIP_INSTALL_ALL_DEPENDENCY).
add_custom_target(hlx_package_contents)
foreach(target hlx520-updater hlx520-station hlx520-flash hlx520-radio-sim hlx_man_pages hlx_package_docs)
  if(TARGET ${target})
    add_dependencies(hlx_package_contents ${target})
  endif()
endforeach()
