# `cmake --install`: strobe, fontgen and the scripts in bin/; the demo (with the
# default font), the examples, the editor files and the README in
# share/strobe/, laid out as in the source tree so the examples' ../../res/
# paths and strobe-new find what they need.
# `cpack -G DEB` (from the build directory) packages the same files.
include(GNUInstallDirs)

install(TARGETS strobe fontgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/strobe-new ${CMAKE_SOURCE_DIR}/tools/strobe-record
        DESTINATION ${CMAKE_INSTALL_BINDIR})

set(STROBE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/strobe)
# Running the profiling example in place leaves its report behind: not shipped.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/res ${CMAKE_SOURCE_DIR}/examples ${CMAKE_SOURCE_DIR}/editor
        DESTINATION ${STROBE_DATA_DIR} PATTERN profile.txt EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/.luacheckrc ${CMAKE_SOURCE_DIR}/.luarc.json
        DESTINATION ${STROBE_DATA_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/demo.png DESTINATION ${STROBE_DATA_DIR}/docs)

set(CPACK_PACKAGE_NAME strobe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Console host for 2D graphics programs written as Lua 5.1 scripts")
set(CPACK_PACKAGE_CONTACT "strobe developers <strobe@localhost>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Run-time libraries only, as dpkg-shlibdeps finds them in the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Mesa for GL where the system has no other driver; strobe-record's tools;
# the linter that knows strobe's globals.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xvfb, x11-utils, ffmpeg")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "lua-check")
include(CPack)
