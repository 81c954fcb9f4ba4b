# The installed tree and the two Debian packages of `make package` (cpack -G DEB):
#   pomelade        the game in games/ (/usr/games), its resource root in share/pomelade/assets
#                   (the program looks there when no assets/ sits beside it), the desktop entry,
#                   the icons, the AppStream file and the manual page;
#   pomelade-rankd  the leaderboard service in bin/, its systemd unit and manual page.
include(GNUInstallDirs)

set(POMELADE_MAINTAINER "Pomelade developers <developers@pomelade.org>" CACHE STRING
    "Maintainer of the Debian packages (name <mail>)")
set(POMELADE_HOMEPAGE "https://pomelade.org" CACHE STRING "The project's home page")
set(POMELADE_UNITDIR lib/systemd/system CACHE STRING
    "Where the service's systemd unit goes, under the prefix (/usr/lib/systemd/system in the package)")

# Manual pages made from the programs' own --help (help2man), gzipped as Debian wants them.
find_program(POMELADE_HELP2MAN help2man)
find_program(POMELADE_GZIP gzip)
set(POMELADE_MAN_OUT ${PROJECT_BINARY_DIR}/man)
function(pomelade_man_page target section summary)
  if(NOT POMELADE_HELP2MAN OR NOT POMELADE_GZIP)
    return()
  endif()
  set(page ${POMELADE_MAN_OUT}/${target}.${section})
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${POMELADE_MAN_OUT}
    COMMAND ${POMELADE_HELP2MAN} --no-info --no-discard-stderr --section=${section}
            --version-string=${PROJECT_VERSION} --name=${summary} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${POMELADE_GZIP} -9 -n -f ${page}
    DEPENDS ${target}
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
  set_property(GLOBAL APPEND PROPERTY POMELADE_MAN_PAGES ${target})
endfunction()

# The changelog as Debian keeps it for a package of its own making (changelog.gz, no time stamp).
set(POMELADE_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${POMELADE_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/debian/changelog ${PROJECT_BINARY_DIR}/changelog
  COMMAND ${POMELADE_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/debian/changelog
  VERBATIM)
add_custom_target(pomelade_changelog ALL DEPENDS ${POMELADE_CHANGELOG})

# The compiler's name and the old notes section go from an installed program, as Debian's own
# packages do it (cpack strips the symbols).
function(pomelade_install_trim file component)
  if(CMAKE_OBJCOPY)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\")"
            COMPONENT ${component})
  endif()
endfunction()

# The game.
install(TARGETS pomelade RUNTIME DESTINATION games COMPONENT game)
pomelade_install_trim(games/pomelade game)
install(DIRECTORY ${POMELADE_ASSETS_OUT}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pomelade/assets COMPONENT game)
install(FILES dist/org.pomelade.Pomelade.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
configure_file(dist/org.pomelade.Pomelade.metainfo.xml ${PROJECT_BINARY_DIR}/org.pomelade.Pomelade.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/org.pomelade.Pomelade.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
foreach(side 16 24 32 48 64 128 256 512)
  install(FILES ${POMELADE_ICONS_OUT}/${side}x${side}/pomelade.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps COMPONENT game)
endforeach()
pomelade_man_page(pomelade 6 "fruit-merging physics puzzle game")

# The service.
if(TARGET pomelade-rankd)
  install(TARGETS pomelade-rankd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT rankd)
  pomelade_install_trim(${CMAKE_INSTALL_BINDIR}/pomelade-rankd rankd)
  install(FILES dist/pomelade-rankd.service DESTINATION ${POMELADE_UNITDIR} COMPONENT rankd)
  pomelade_man_page(pomelade-rankd 1 "leaderboard service of the Pomelade game")
endif()

# Each package's copyright file, changelog and manual page.
get_property(man_pages GLOBAL PROPERTY POMELADE_MAN_PAGES)
foreach(component game rankd)
  set(package pomelade)
  set(program pomelade)
  set(section 6)
  if(component STREQUAL "rankd")
    if(NOT TARGET pomelade-rankd)
      continue()
    endif()
    set(package pomelade-rankd)
    set(program pomelade-rankd)
    set(section 1)
  endif()
  install(FILES dist/debian/copyright ${POMELADE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component})
  if(program IN_LIST man_pages)
    install(FILES ${POMELADE_MAN_OUT}/${program}.${section}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
            COMPONENT ${component})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pomelade)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${POMELADE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${POMELADE_HOMEPAGE})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
if(TARGET pomelade-rankd)
  list(APPEND CPACK_COMPONENTS_ALL rankd)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME pomelade)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The fonts the interface falls back on per script come from these packages; the bold CJK faces
# and the colour emoji are welcome but not needed.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-droid-fallback, fonts-thai-tlwg, fonts-nanum, fontconfig")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_GAME_DESCRIPTION "fruit-merging physics puzzle game
A fruit hangs under a dropper at the top of a container: steer it, drop it
and watch the fruits pile up under real 2D physics. Two equal fruits that
touch merge into the next one; keep the pile below the line and grow a
watermelon.

Play the endless game or 300 check points with their own containers and
goals, with the mouse, a touch screen, the keyboard or a game controller.
The leaderboards come from this computer or from a pomelade-rankd service.")

set(CPACK_DEBIAN_RANKD_PACKAGE_NAME pomelade-rankd)
set(CPACK_DEBIAN_RANKD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_RANKD_DESCRIPTION "leaderboard service of the Pomelade game
pomelade-rankd answers the Pomelade game's leaderboard protocol: it keeps
each player's best scores of the day, the month and all time, per country
and world-wide, and shows the boards as a plain web page.

It stores the scores in one SQLite file, or in PostgreSQL shared by any
number of service processes. The package holds a systemd unit that runs it
on the loopback address with its scores in /var/lib/pomelade-rankd.")
include(CPack)
