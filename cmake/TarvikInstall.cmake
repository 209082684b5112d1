# Installation (cmake --install) and the Debian package (cpack -G DEB, see scripts/paket.sh).
# The program finds its data files beside itself, in ../share/tarvik, or in share/tarvik of the
# XDG data folders; the build copies them beside the executable, so it finds them there too.
include(GNUInstallDirs)

set(TARVIK_DATEN ${CMAKE_SOURCE_DIR}/resources/ok.wav ${CMAKE_SOURCE_DIR}/resources/hilfe/Tarvik.html)

set(tarvik_kopien)
foreach(datei IN LISTS TARVIK_DATEN)
    get_filename_component(name ${datei} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${datei} ${CMAKE_BINARY_DIR}/${name}
        DEPENDS ${datei} VERBATIM)
    list(APPEND tarvik_kopien ${CMAKE_BINARY_DIR}/${name})
endforeach()
add_custom_target(tarvik_daten ALL DEPENDS ${tarvik_kopien})
add_dependencies(tarvik tarvik_daten)

install(TARGETS tarvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TARVIK_DATEN} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvik)
install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/tarvik.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The user service of "tarvik -beobachten", where systemd looks for the units of every user.
install(FILES ${CMAKE_SOURCE_DIR}/resources/linux/tarvik-beobachten.service
    DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "keeps the copy of a local folder on an FTP server up to date")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvik finds the files of a local folder that changed since the last upload, sends exactly\n\
those into the server folders that mirror their local subfolders, and marks them as sent.\n\
It runs unattended (also from cron, without a desktop) or interactively, with a two-pane\n\
FTP client window. Plain FTP and FTP over TLS. The user interface is German.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tarvik_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvik-Team <tarvik@tarvik.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening the handbook, the home page and the log file goes through xdg-open; Qt's own texts
# come in German from the translation package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
include(CPack)
