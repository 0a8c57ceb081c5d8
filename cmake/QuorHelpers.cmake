# Helpers that give every library, test and benchmark the same flags.

# Warning and sanitizer flags shared by every target of ours.
add_library(quor_options INTERFACE)
target_compile_options(quor_options INTERFACE -Wall -Wextra)
if(QUOR_WERROR)
  target_compile_options(quor_options INTERFACE -Werror)
endif()
if(QUOR_SANITIZE)
  target_compile_options(quor_options INTERFACE -fsanitize=${QUOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(quor_options INTERFACE -fsanitize=${QUOR_SANITIZE})
endif()
target_compile_definitions(quor_options INTERFACE GLM_ENABLE_EXPERIMENTAL)
target_include_directories(quor_options INTERFACE ${PROJECT_SOURCE_DIR})

# quor_library(<target> [PUBLIC deps...] [PRIVATE deps...])
# Builds every .cpp of the calling folder (recursively) into one static library, whose layer is
# the folder's (cmake/QuorLayering.cmake checks its links). PUBLIC names every library whose
# headers the folder includes.
function(quor_library target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose sources have not landed yet still gives its target.
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC quor_options ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_property(GLOBAL APPEND PROPERTY QUOR_LIBRARIES ${target})
  set_property(GLOBAL PROPERTY QUOR_LIBRARY_FOLDER_${target} ${folder})
endfunction()

# quor_test_folder(<name> DEPS deps...)
# tests/<name>/*_test.cpp become the executable test_<name>;
# tests/<name>/*_concurrency_test.cpp become test_<name>_concurrency, labelled "concurrency"
# so the ThreadSanitizer build can build and run just those.
function(quor_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*_test.cpp)
  file(GLOB conc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*_concurrency_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/support/*.cpp)
  set(plain ${all})
  if(conc)
    list(REMOVE_ITEM plain ${conc})
  endif()
  foreach(kind plain conc)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "conc")
      set(exe test_${name}_concurrency)
      set(labels "concurrency")
    else()
      set(exe test_${name})
      set(labels "${name}")
    endif()
    add_executable(${exe} ${${kind}} ${support})
    target_link_libraries(${exe} PRIVATE quor_test_main ${ARG_DEPS} GTest::gtest GTest::gmock)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      NO_PRETTY_VALUES
      PROPERTIES LABELS "${labels}" TIMEOUT 300
      DISCOVERY_TIMEOUT 60)
    if(kind STREQUAL "conc")
      set_property(GLOBAL APPEND PROPERTY QUOR_CONCURRENCY_TESTS ${exe})
    endif()
    set_property(GLOBAL APPEND PROPERTY QUOR_ALL_TESTS ${exe})
  endforeach()
endfunction()

# quor_benchmark(<name> SOURCES... DEPS ...)
function(quor_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quor_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
