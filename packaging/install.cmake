# The installed layout (any prefix):
#   bin/qmanager
#   libexec/qmanager/        the packer adapters and the drive tools
#   share/qmanager/          the pictures and the shipped settings (never written)
#   share/applications/, share/icons/hicolor/, share/man/man1/, share/doc/qmanager/
# and the Debian package made from it: cpack -G DEB in the build folder.

set(QM_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(QM_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS qmanager RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qmzip qmunzip qmarj qmrar qmlha qmlabel qmformat
        RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/qmanager)
install(FILES ${QM_OUT_DIR}/qmdata1.dat ${QM_OUT_DIR}/qmdata2.dat ${QM_OUT_DIR}/qmdata3.dat
              ${CMAKE_SOURCE_DIR}/dist/QMANAGER.CFG ${CMAKE_SOURCE_DIR}/dist/QMDRIVES.CFG
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qmanager)
install(FILES ${QM_PACKAGING}/qmanager.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(s ${QM_ICON_SIZES})
  install(FILES ${QM_ICON_DIR}/qmanager-${s}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${s}x${s}/apps RENAME qmanager.png)
endforeach()

# The manual page carries the version; it and the changelog are installed
# compressed, without a name or time stamp inside, as Debian wants them.
configure_file(${QM_PACKAGING}/qmanager.1 ${QM_PACKAGING_OUT}/qmanager.1 @ONLY)
add_custom_command(
  OUTPUT ${QM_PACKAGING_OUT}/qmanager.1.gz ${QM_PACKAGING_OUT}/changelog.gz
  COMMAND gzip -9nc ${QM_PACKAGING_OUT}/qmanager.1 > ${QM_PACKAGING_OUT}/qmanager.1.gz
  COMMAND gzip -9nc ${QM_PACKAGING}/changelog > ${QM_PACKAGING_OUT}/changelog.gz
  DEPENDS ${QM_PACKAGING_OUT}/qmanager.1 ${QM_PACKAGING}/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(qmdocs ALL DEPENDS ${QM_PACKAGING_OUT}/qmanager.1.gz ${QM_PACKAGING_OUT}/changelog.gz)
install(FILES ${QM_PACKAGING_OUT}/qmanager.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/dist/QMDRIVES.CFG
              ${QM_PACKAGING}/copyright ${QM_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qmanager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The qmanager developers")
set(CPACK_PACKAGE_CONTACT "The qmanager developers <qmanager@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical two-panel file manager in a retro window")
# CPack puts the summary above this text as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qmanager shows two folders side by side in a 640x480, 256-colour window
drawn in the style of an early-1990s program. The mouse selects entries;
buttons copy, move, delete, rename, search, pack and unpack archives, set
attributes, read text and run programs. Copies never leave a cut-short
file under a real name.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs the shipped configuration names: the packers behind the
# adapters, the editor, the hex editor, and the console font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "zip, unzip, arj, unar, nano, hexedit, console-setup-linux")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
include(CPack)
