# The desktop install (`cmake --install build [--prefix P]`):
#   P/lib/quillmere/quillmere            the program
#   P/lib/quillmere/data/libapp.so       the application library it loads
#   P/lib/quillmere/data/libaudio.so     the sound output, loaded when a sound first plays
#   P/bin/quillmere                      a link to the program
#   P/share/applications/<id>.desktop    the desktop entry, with the "quillmere" scheme
#   P/share/icons/hicolor/scalable/apps/<id>.svg
#   P/share/metainfo/<id>.metainfo.xml   the AppStream description
# The entry's Exec names the installed program by its full path under the prefix
# given at install time.
include(GNUInstallDirs)

set(QUILL_APP_ID "com.harrowdene.Quillmere")
set(QUILL_DIST_DIR "${PROJECT_SOURCE_DIR}/dist/linux")
set(quill_pkglibdir "${CMAKE_INSTALL_LIBDIR}/quillmere")

install(TARGETS quillmere RUNTIME DESTINATION "${quill_pkglibdir}")
install(TARGETS app audio LIBRARY DESTINATION "${quill_pkglibdir}/data")
install(FILES "${QUILL_DIST_DIR}/${QUILL_APP_ID}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${QUILL_DIST_DIR}/${QUILL_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The link in bin/ and the desktop entry depend on the prefix of the install.
install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/QuillDesktopEntry.cmake\")
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(program \"\${CMAKE_INSTALL_PREFIX}/${quill_pkglibdir}/quillmere\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bindir}\")
  file(RELATIVE_PATH target \"\${bindir}\" \"\${program}\")
  file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${bindir}/quillmere\" SYMBOLIC)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${bindir}/quillmere\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${QUILL_APP_ID}.desktop\")
  quill_write_desktop_entry(\"${QUILL_DIST_DIR}/${QUILL_APP_ID}.desktop.in\" \"\${bindir}/quillmere\" \"\${entry}\")
  message(STATUS \"Installing: \${entry}\")
")

# The entry of the program in this build folder, which scripts/run.sh registers
# for the current user.
include(QuillDesktopEntry)
quill_write_desktop_entry("${QUILL_DIST_DIR}/${QUILL_APP_ID}.desktop.in"
                          "${CMAKE_BINARY_DIR}/quillmere" "${CMAKE_BINARY_DIR}/${QUILL_APP_ID}.desktop")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${QUILL_DIST_DIR}/${QUILL_APP_ID}.desktop.in")
