# Every module is one static library made of the .cpp files of its folders, so a
# new source file needs no edit of a CMakeLists.txt; main.cpp and NAME_main.cpp
# are the entry points of programs and stay out.
set(LOCKSTEP_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(LOCKSTEP_WERROR)
  list(APPEND LOCKSTEP_WARNINGS -Werror)
endif()
if(LOCKSTEP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LOCKSTEP_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(lockstep_module name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX ".*/([a-z_]+_)?main\\.cpp$")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${LOCKSTEP_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest executable per folder of tests/; every case becomes a CTest test,
# carrying LABELS when given (ctest -L <label> runs them alone, -LE leaves them out).
function(lockstep_test_folder folder)
  cmake_parse_arguments(ARG "" "SERIAL" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${target} PRIVATE ${LOCKSTEP_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # A list given as the ENVIRONMENT property does not survive gtest_discover_tests
  # (its items become separate property arguments and only the first is set), so
  # every case runs through env(1) instead, discovery included. llvmpipe starts one
  # rasteriser thread per core unless told, so the count is fixed here: results and
  # times then do not depend on the machine, and ctest's parallel tests do not start
  # cores x cores threads. Tests about threads set their own.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=4;LOCKSTEP_DATA=${CMAKE_BINARY_DIR}/data")
  set(properties)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # NO_PRETTY_VALUES: a parameter printed as raw bytes holds pointers, which would
  # make the test's name change with the build's memory layout.
  set(discovery NO_PRETTY_VALUES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
  # SERIAL names (as a gtest filter) the cases that measure the process itself
  # (its resident memory): they run with nothing beside them, since a machine full
  # of other rasterisers moves those figures. The folder's other cases still run
  # in parallel, so that one long picture check does not hold the whole suite.
  if(ARG_SERIAL)
    gtest_discover_tests(${target} ${discovery} TEST_FILTER "${ARG_SERIAL}"
      PROPERTIES ${properties} RUN_SERIAL TRUE)
    set(discovery ${discovery} TEST_FILTER "-${ARG_SERIAL}")
  endif()
  if(properties)
    list(PREPEND properties PROPERTIES)
  endif()
  gtest_discover_tests(${target} ${discovery} ${properties})
endfunction()
