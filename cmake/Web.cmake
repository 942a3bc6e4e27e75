# The libraries of a WebAssembly build, found in the prefix scripts/build-web
# fills (LOCKSTEP_WEB_PREFIX), under the names the native build gets from
# pkg-config and CMake's find modules, so every folder links the same way.
set(LOCKSTEP_WEB_PREFIX "" CACHE PATH "Where the WebAssembly builds of SDL2, SDL2_mixer, libjpeg, libpng and zlib are")
if(NOT EXISTS "${LOCKSTEP_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "LOCKSTEP_WEB_PREFIX (${LOCKSTEP_WEB_PREFIX}) holds no libSDL2.a; scripts/build-web builds it")
endif()

function(lockstep_web_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBRARIES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED)
  set(includes)
  foreach(dir ${ARG_INCLUDES})
    list(APPEND includes "${LOCKSTEP_WEB_PREFIX}/${dir}")
  endforeach()
  set(libraries)
  foreach(lib ${ARG_LIBRARIES})
    # By path: -lSDL2 and the like would pick emscripten's own ports instead.
    list(APPEND libraries "${LOCKSTEP_WEB_PREFIX}/lib/${lib}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()

lockstep_web_library(PkgConfig::SDL2 INCLUDES include/SDL2 include LIBRARIES libSDL2.a)
lockstep_web_library(PkgConfig::SDL2_MIXER INCLUDES include/SDL2 LIBRARIES libSDL2_mixer.a libSDL2.a)
# WebGL 2 comes with the link options below; there is no loader to link.
lockstep_web_library(PkgConfig::EPOXY)
lockstep_web_library(JPEG::JPEG INCLUDES include LIBRARIES libjpeg.a)
lockstep_web_library(PNG::PNG INCLUDES include LIBRARIES libpng16.a libz.a)

# em++'s JavaScript optimiser loads acorn from Debian's node modules, whichever
# node runs it; set here so that a plain `cmake --build` links too.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

set(LOCKSTEP_WEB_LINK_OPTIONS
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  "SHELL:--js-library \"${PROJECT_SOURCE_DIR}/web/sdl_runtime.js\""
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['lockstep_sdl_runtime']")
