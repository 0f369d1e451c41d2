# Installed like any Debian program: `cmake --install` puts the program and the register emulator
# in bin/, the shop files a new shop folder receives in share/mercalo/, a desktop entry and an
# icon where the desktop's menu finds them; `cpack -G DEB` makes mercalo_<version>_amd64.deb
# (scripts/package does both).
include(GNUInstallDirs)

install(TARGETS mercalo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET mercalo-register)
  install(TARGETS mercalo-register RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The program carries these files inside itself and copies them into a new shop folder; the
# installed copy lets a shop look at or take back an original report file or text.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mercalo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mercalo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icone/paleta0.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME mercalo.png)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/cli.md ${PROJECT_SOURCE_DIR}/docs/register-emulator.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mercalo)

set(CPACK_PACKAGE_NAME mercalo)
set(CPACK_PACKAGE_VENDOR "Mercalo")
set(CPACK_PACKAGE_CONTACT "Mercalo <soporte@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Back office of a small shop with RK40/RK80 cash registers")
set(CPACK_PACKAGE_DESCRIPTION "Articles and stock, customers, suppliers, VAT rates, invoices, lists, graphs,
barcode labels and the serial link to one or two RK40/RK80 cash registers.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.org/mercalo")
# The libraries the binaries link come from dpkg-shlibdeps; Qt's plugins are loaded at run time
# and named here: the SQLite driver, the platform (windows) plugins, the image formats.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n")
# The driver for a shop database on a PostgreSQL server (several PCs); a one-PC shop does without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
