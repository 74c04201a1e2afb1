# What `cmake --install` puts where, and the Debian package CPack makes of it (`cpack -G DEB` in the
# build folder). The program finds its control libraries relative to itself, in
# ${CMAKE_INSTALL_LIBDIR}/lecture beside its own bin folder, whatever the prefix.
install(TARGETS lecture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS KalvoraPlayer TovikProj LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/lecture)
# The interface's translations, where the program looks for them: beside the libraries.
install(FILES ${LECTURE_QM_FILES} DESTINATION ${CMAKE_INSTALL_LIBDIR}/lecture/translations)

# Desktop entries of the two viewers, their icon and the file types they open.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/applications ${CMAKE_SOURCE_DIR}/share/icons
  ${CMAKE_SOURCE_DIR}/share/mime DESTINATION ${CMAKE_INSTALL_DATADIR})

# The guide and the samples an author starts from, with the sample courseware packed by the build.
file(GLOB guides CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${guides} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_BINARY_DIR}/samples/sample.kcw DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/deploy/nginx/lecture.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/nginx)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lecture)
set(CPACK_PACKAGE_VENDOR "Lecture developers")
set(CPACK_PACKAGE_CONTACT "Lecture developers <lecture@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewers for recorded and broadcast classroom lectures")
# Debian shows the description in lines of its own; CPack indents each line of this text.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "KalvoraPlayer plays a packaged recorded lecture (a courseware): its video,\n"
  "pages, slides and index on one time line. TovikProj shows a broadcast\n"
  "lecture: the teacher's screen beside the teacher's video, live or on demand.\n"
  "The lecture command hosts both, packs and inspects coursewares, casts and\n"
  "serves a broadcast, and shows a self-contained demonstration.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# Libraries the program links come from dpkg-shlibdeps; what it only loads at run time is named
# here: the GStreamer elements of every stream form a lecture uses, the web view's helper process,
# the Wayland platform, a font with the Chinese captions, and ffmpeg, which makes the
# demonstration's content.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
gstreamer1.0-plugins-bad, gstreamer1.0-libav, libqt6webenginecore6-bin, qt6-wayland, \
fonts-wqy-microhei, ffmpeg")
# What lets a desktop open a courseware with a double-click and list the viewers in its menu.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, xdg-utils")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
