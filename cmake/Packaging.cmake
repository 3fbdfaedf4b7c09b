# Debian package through CPack: `cpack` in a build directory makes tarviksurge_<version>_<arch>.deb.
# The run-time dependencies are read off the binary by dpkg-shlibdeps, so the package asks for the
# Qt libraries it was actually linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarviksurge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TarvikSurge developers")
set(CPACK_PACKAGE_CONTACT "The TarvikSurge developers <tarviksurge@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/tarviksurge/TarvikSurge")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Per-game gamescope launch options for Steam")
# One paragraph, wrapped for the control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "TarvikSurge sets up, game by game, how Steam games start inside the gamescope"
       "compositor: FSR upscaling, frame generation, a frame-rate cap, presenter pacing,"
       "an in-game overlay and the GPU that renders the game. It writes the result as"
       "each game's Steam launch options, keeps the launch options the user had before,"
       "and gives them back when a game is no longer managed.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Debian wants the licence as /usr/share/doc/<package>/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarviksurge RENAME copyright)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window cannot open without Qt's platform plugins, which libqt6gui6 only recommends; they are
# added to what dpkg-shlibdeps finds. The PCI ID database names the GPUs (without it they show as
# bare ids) and xrandr reports the refresh rate behind the automatic frame-rate cap.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pci.ids, x11-xserver-utils")

include(CPack)
