# Installing and packaging. `cmake --install` lays out what a Debian system
# expects: the program in games/, its data in share/lockstep/data (found by the
# program through ../share/lockstep/data from its own folder, so any prefix or
# root works), a desktop entry, icons and a manual page; `cpack` makes a .deb of
# that tree. The paths below are those the program searches, so they are fixed
# rather than taken from GNUInstallDirs.

find_program(LOCKSTEP_GZIP gzip REQUIRED)
set(LOCKSTEP_MAINTAINER "Lockstep developers <lockstep@example.org>")
set(LOCKSTEP_PACKAGING_SOURCE ${PROJECT_SOURCE_DIR}/packaging)
set(LOCKSTEP_PACKAGING_BINARY ${PROJECT_BINARY_DIR}/packaging)

# The icon at each size, painted by the content generator from the show's "3".
set(LOCKSTEP_ICON_FILES)
foreach(size 48 128 256)
  list(APPEND LOCKSTEP_ICON_FILES ${LOCKSTEP_PACKAGING_BINARY}/icons/hicolor/${size}x${size}/apps/lockstep.png)
endforeach()
add_custom_command(OUTPUT ${LOCKSTEP_ICON_FILES}
  COMMAND lockstep-content --icons ${LOCKSTEP_PACKAGING_BINARY}/icons
  DEPENDS lockstep-content
  COMMENT "Painting the desktop icons")

# The manual page is written from the program's own option table and words
# (driver/manual_page.cpp) with the sections of lockstep-sections.roff after
# them, so it cannot fall behind the options. Dated like the changelog. Debian
# wants manual pages and the changelog compressed without a time stamp.
set(LOCKSTEP_MANUAL ${LOCKSTEP_PACKAGING_BINARY}/lockstep.6)
string(TIMESTAMP LOCKSTEP_MANUAL_DATE "%Y-%m-%d" UTC)
add_custom_command(OUTPUT ${LOCKSTEP_MANUAL} ${LOCKSTEP_MANUAL}.gz
  COMMAND lockstep-manual ${LOCKSTEP_PACKAGING_SOURCE}/lockstep-sections.roff
    ${LOCKSTEP_MANUAL_DATE} ${LOCKSTEP_MANUAL}
  COMMAND ${LOCKSTEP_GZIP} -9nfk ${LOCKSTEP_MANUAL}
  DEPENDS lockstep-manual ${LOCKSTEP_PACKAGING_SOURCE}/lockstep-sections.roff
  COMMENT "Writing the manual page from the option table")

# Dated by SOURCE_DATE_EPOCH when it is set, so the package can be rebuilt alike.
string(TIMESTAMP LOCKSTEP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${LOCKSTEP_PACKAGING_SOURCE}/changelog.in ${LOCKSTEP_PACKAGING_BINARY}/changelog @ONLY)
add_custom_command(OUTPUT ${LOCKSTEP_PACKAGING_BINARY}/changelog.gz
  COMMAND ${LOCKSTEP_GZIP} -9nfk ${LOCKSTEP_PACKAGING_BINARY}/changelog
  DEPENDS ${LOCKSTEP_PACKAGING_BINARY}/changelog)

add_custom_target(packaging_files ALL DEPENDS ${LOCKSTEP_ICON_FILES} ${LOCKSTEP_MANUAL}.gz ${LOCKSTEP_PACKAGING_BINARY}/changelog.gz)

install(DIRECTORY ${PROJECT_BINARY_DIR}/data/ DESTINATION share/lockstep/data
  PATTERN .generated EXCLUDE)
install(FILES ${LOCKSTEP_PACKAGING_SOURCE}/lockstep.desktop DESTINATION share/applications)
install(DIRECTORY ${LOCKSTEP_PACKAGING_BINARY}/icons/hicolor DESTINATION share/icons)
install(FILES ${LOCKSTEP_MANUAL}.gz DESTINATION share/man/man6)
install(FILES ${LOCKSTEP_PACKAGING_SOURCE}/copyright ${LOCKSTEP_PACKAGING_BINARY}/changelog.gz DESTINATION share/doc/lockstep)

# The rules and tests below name targets that the folders define, so they run
# once the whole project has been read.
function(lockstep_install_program)
  install(TARGETS lockstep RUNTIME DESTINATION games)
  if(NOT LOCKSTEP_TESTS)
    return()
  endif()
  add_test(NAME manual_lists_every_option
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package/manual_options_test.sh
      $<TARGET_FILE:lockstep> ${LOCKSTEP_MANUAL})
  # The package from a sanitizer build would need the sanitizer's runtime: only a
  # plain build is packaged and tried.
  if(NOT LOCKSTEP_SANITIZE AND NOT LOCKSTEP_FUZZ)
    add_test(NAME package_installs_and_plays
      COMMAND ${PROJECT_SOURCE_DIR}/tests/package/install_root_test.sh
        ${PROJECT_BINARY_DIR} $<TARGET_FILE:lockstep>)
    set_tests_properties(package_installs_and_plays PROPERTIES LABELS package)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lockstep_install_program)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lockstep)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "290-second real-time 3D show played in step with its music")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lockstep plays eight timed parts of real-time 3D graphics (tunnels, metaballs,
lattices, lettering, mirrored scenes) in lock-step with its own music, full
screen, for 290 seconds. With --frames it renders stills without a window or
sound instead.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LOCKSTEP_MAINTAINER}")
# A show to watch is a demo, and Unix files demos with the games: manual section
# 6 ("games and demos"), the desktop's Game;Amusement; menu rather than the
# image editors and viewers of Graphics, and Debian's section games, whose
# programs live in /usr/games (on a user's PATH; the data is found from
# there as ../share/lockstep/data all the same).
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Every library the program links is found by dpkg-shlibdeps; OpenGL and EGL are
# opened by libepoxy only at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
include(CPack)
