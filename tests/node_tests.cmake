# The browser build's logic tests, run by node: the readers, the maths, the
# command line, the timeline and the sync events, compiled by em++ exactly as
# the page's program is. Each program is one CTest test labelled "web".
lockstep_web_library(GTest::gtest INCLUDES include LIBRARIES libgtest.a)
lockstep_web_library(GTest::gtest_main LIBRARIES libgtest_main.a)
lockstep_web_library(GTest::gmock INCLUDES include LIBRARIES libgmock.a)

function(lockstep_node_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(sources)
  foreach(pattern ${ARG_SOURCES})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND sources ${found})
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${LOCKSTEP_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(${name} PRIVATE ${LOCKSTEP_WEB_LINK_OPTIONS} -sEXIT_RUNTIME=1)
  set_target_properties(${name} PROPERTIES SUFFIX .js)
  add_test(NAME ${name} COMMAND node --no-experimental-fetch $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS web)
endfunction()

lockstep_node_test(node_math SOURCES math/*_test.cpp DEPS lockstep_math)
lockstep_node_test(node_readers
  SOURCES scene/tds_reader_test.cpp scene/o3d_mesh_test.cpp scene/keyframe_test.cpp
          scene/named_list_test.cpp scene/box_mesh_test.cpp textures/image_readers_test.cpp
          textures/texture_formats_test.cpp
  DEPS lockstep_scene lockstep_textures lockstep_writers)
lockstep_node_test(node_driver
  SOURCES driver/command_line_test.cpp driver/timeline_test.cpp driver/sync_test.cpp
          support/fake_direct_draw.cpp
  DEPS lockstep_driver lockstep_writers)
