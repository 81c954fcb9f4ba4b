# The browser build: the game's own sources (engine/, game/) as WebAssembly, linked with the
# libraries scripts/build-web-libs compiled into POMELADE_SYSROOT, and a page around them.
# Configured by `make web`, never by the desktop build.
set(POMELADE_SYSROOT "" CACHE PATH "The libraries built for the browser (build-web/sysroot)")
set(POMELADE_WEB_ASSETS "" CACHE PATH "The resource root a desktop build made (build/assets)")
set(POMELADE_WEB_OUT ${PROJECT_BINARY_DIR}/web CACHE PATH "Where the page goes")
if(NOT POMELADE_SYSROOT OR NOT EXISTS ${POMELADE_SYSROOT}/lib/libSDL2.a)
  message(FATAL_ERROR "POMELADE_SYSROOT must name the sysroot scripts/build-web-libs made")
endif()
if(NOT POMELADE_WEB_ASSETS OR NOT EXISTS ${POMELADE_WEB_ASSETS}/settings.json)
  message(FATAL_ERROR "POMELADE_WEB_ASSETS must name a desktop build's resource root (build/assets)")
endif()
# Ahead of Emscripten's own sysroot, whose SDL2 package would pull in its downloading port.
list(PREPEND CMAKE_FIND_ROOT_PATH ${POMELADE_SYSROOT})
list(APPEND CMAKE_PREFIX_PATH ${POMELADE_SYSROOT})

# What the older libc++ of Debian's Emscripten lacks (<coroutine>), from web/compat.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/compat)

# Every byte of the program is downloaded before the first frame: optimized for size, which
# costs the frame little (the physics library is built at -O2 anyway).
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
# C++ exceptions are caught in the code (damaged files), so they stay on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# A coroutine's await_suspend that hands over to another coroutine is a tail call.
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)
set(POMELADE_WARNINGS -Wall -Wextra -Wshadow)

# HarfBuzz names Threads::Threads in its link interface; without -pthread it adds nothing.
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
set(OPENSSL_ROOT_DIR ${POMELADE_SYSROOT})
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL REQUIRED)
# nlohmann-json is headers only.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${POMELADE_SYSROOT}/include)

add_subdirectory(engine)
add_subdirectory(protocol)
add_subdirectory(game)

# The resource root the page preloads: the desktop build's, plus the fonts (the browser has no
# fontconfig to find them) and their list.
set(POMELADE_WEB_ROOT ${PROJECT_BINARY_DIR}/root)
set(POMELADE_WEB_FONTS
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
# The faces of other scripts are most of the fonts' weight: they stay beside the page, and the
# page fetches the one a language or a text needs (web/fonts.json says which covers what).
set(POMELADE_WEB_LAZY_FONTS
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
  /usr/share/fonts/truetype/nanum/NanumGothic.ttf
  /usr/share/fonts/truetype/tlwg/Loma.ttf
  /usr/share/fonts/truetype/tlwg/Loma-Bold.ttf)
set(POMELADE_WEB_LAZY_FONTS_OUT)
foreach(face ${POMELADE_WEB_LAZY_FONTS})
  get_filename_component(name ${face} NAME)
  list(APPEND POMELADE_WEB_LAZY_FONTS_OUT ${POMELADE_WEB_OUT}/fonts/${name})
endforeach()
list(APPEND POMELADE_WEB_LAZY_FONTS_OUT ${POMELADE_WEB_OUT}/fonts/DejaVuSans-Full.ttf ${POMELADE_WEB_OUT}/fonts/DejaVuSans-Full-Bold.ttf)
# The tab's icon, from the application icons the desktop build draws.
set(POMELADE_WEB_ICON ${POMELADE_WEB_ASSETS}/../icons/32x32/pomelade.png)
set(POMELADE_WEB_LOGO ${POMELADE_WEB_ASSETS}/../icons/128x128/pomelade.png)
file(GLOB_RECURSE POMELADE_WEB_ASSET_FILES CONFIGURE_DEPENDS ${POMELADE_WEB_ASSETS}/*)
# Sounds are most of the download and barely compress as samples: the page plays them as Ogg
# Vorbis (sox encodes them; SDL_mixer's own decoder plays them), the music in mono at half the
# rate: a tenth of the WAVs' size.
find_program(POMELADE_SOX sox REQUIRED)
find_program(POMELADE_GZIP gzip REQUIRED)
file(GLOB POMELADE_WEB_SOUNDS RELATIVE ${POMELADE_WEB_ASSETS} ${POMELADE_WEB_ASSETS}/Sounds/*.wav)
set(POMELADE_WEB_MUSIC_COMMANDS)
foreach(sound ${POMELADE_WEB_SOUNDS})
  string(REGEX REPLACE "\\.wav$" ".ogg" ogg ${sound})
  if(sound MATCHES "/bgm_")
    set(how -c 1 -r 22050 -C 2)
  else()
    set(how -C 4)
  endif()
  list(APPEND POMELADE_WEB_MUSIC_COMMANDS
    COMMAND ${POMELADE_SOX} -q ${POMELADE_WEB_ASSETS}/${sound} ${how} ${POMELADE_WEB_ROOT}/${ogg}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${POMELADE_WEB_ROOT}/${sound})
endforeach()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/root.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${POMELADE_WEB_ROOT}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${POMELADE_WEB_ASSETS} ${POMELADE_WEB_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${POMELADE_WEB_ROOT}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy ${POMELADE_WEB_FONTS} ${PROJECT_SOURCE_DIR}/web/fonts.json ${POMELADE_WEB_ROOT}/fonts/
  COMMAND ${CMAKE_COMMAND} -E make_directory ${POMELADE_WEB_OUT}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy ${POMELADE_WEB_LAZY_FONTS} ${PROJECT_SOURCE_DIR}/web/fonts.json ${POMELADE_WEB_OUT}/fonts/
  COMMAND ${CMAKE_COMMAND} -E copy ${POMELADE_WEB_ICON} ${POMELADE_WEB_OUT}/favicon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${POMELADE_WEB_LOGO} ${POMELADE_WEB_OUT}/logo.png
  ${POMELADE_WEB_MUSIC_COMMANDS}
  COMMAND ${PROJECT_SOURCE_DIR}/web/shrink-assets ${POMELADE_WEB_ROOT} ${POMELADE_WEB_OUT}
  COMMAND ${POMELADE_GZIP} -9 -k -f -n ${POMELADE_WEB_LAZY_FONTS_OUT}
  COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/root.stamp
  DEPENDS ${POMELADE_WEB_ASSET_FILES} ${POMELADE_WEB_FONTS} ${POMELADE_WEB_LAZY_FONTS} ${POMELADE_WEB_ICON} ${POMELADE_WEB_LOGO}
          ${PROJECT_SOURCE_DIR}/web/fonts.json ${PROJECT_SOURCE_DIR}/web/shrink-assets
  COMMENT "Assembling the page's resource root in ${POMELADE_WEB_ROOT}")
add_custom_target(pomelade_web_root DEPENDS ${PROJECT_BINARY_DIR}/root.stamp)

add_executable(pomelade app/main.cpp)
target_link_libraries(pomelade PRIVATE game)
# The embedded service keeps its boards in a WAL database on two connections, which the page's file
# system cannot share: the page shows world boards only from a leaderboard host it is given.
target_compile_definitions(pomelade PRIVATE POMELADE_NO_EMBEDDED_RANKS)
target_compile_options(pomelade PRIVATE ${POMELADE_WARNINGS})
add_dependencies(pomelade pomelade_web_root)
set_target_properties(pomelade PROPERTIES
  OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${POMELADE_WEB_OUT}
  LINK_DEPENDS "${PROJECT_BINARY_DIR}/root.stamp;${PROJECT_SOURCE_DIR}/web/index.html;${PROJECT_SOURCE_DIR}/web/pre.js")
target_link_options(pomelade PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  # The browser test asks the game through pomelade_probe (named, or the linker leaves it out).
  -sEXPORTED_RUNTIME_METHODS=ccall -sEXPORTED_FUNCTIONS=_main,_pomelade_probe
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web
  # SDL's audio calls these two from JavaScript; the first resumes the audio on the player's
  # first click or key (browsers keep a page silent until then).
  # (Listed in a file: the names start with '$', which the build tools would expand.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/library-funcs.json
  -sMINIFY_HTML=0   # the minifier call of this Emscripten is broken; the page is small anyway
  "SHELL:--preload-file ${POMELADE_WEB_ROOT}@/assets"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
  "SHELL:--shell-file ${PROJECT_SOURCE_DIR}/web/index.html")
# The big files also compressed beside themselves, for a server that sends FILE.gz to a browser
# that takes gzip (pomelade-rankd --web-root, nginx's gzip_static) instead of compressing each time.
add_custom_command(TARGET pomelade POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DDIR=${POMELADE_WEB_OUT} -P ${PROJECT_SOURCE_DIR}/web/sizes.cmake
  COMMAND ${POMELADE_GZIP} -9 -k -f -n ${POMELADE_WEB_OUT}/index.wasm ${POMELADE_WEB_OUT}/index.data
          ${POMELADE_WEB_OUT}/index.js ${POMELADE_WEB_OUT}/index.html
  VERBATIM)

# The frame-rate benchmark's page (pile.html): the same libraries and resource root, its own main.
add_executable(pomelade_pile EXCLUDE_FROM_ALL web/bench/PileMain.cpp)
target_include_directories(pomelade_pile PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pomelade_pile PRIVATE game)
add_dependencies(pomelade_pile pomelade_web_root)
set_target_properties(pomelade_pile PROPERTIES
  OUTPUT_NAME pile SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${POMELADE_WEB_OUT}/bench
  LINK_DEPENDS "${PROJECT_BINARY_DIR}/root.stamp;${PROJECT_SOURCE_DIR}/web/index.html;${PROJECT_SOURCE_DIR}/web/pre.js")
target_link_options(pomelade_pile PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
  -sEXPORTED_RUNTIME_METHODS=ccall -sEXPORTED_FUNCTIONS=_main,_pomelade_probe
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/library-funcs.json -sMINIFY_HTML=0
  "SHELL:--preload-file ${POMELADE_WEB_ROOT}@/assets"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
  "SHELL:--shell-file ${PROJECT_SOURCE_DIR}/web/index.html")
