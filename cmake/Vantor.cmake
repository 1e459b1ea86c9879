# Shared compile options and the two helpers every folder uses.

add_library(vantor_options INTERFACE)
target_compile_options(vantor_options INTERFACE
  -Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # The functions also built for AVX2 (foundation/CpuDispatch.h) keep to 128-bit vectors: a 256-bit move leaves the
  # registers' upper halves in use, and the baseline code that runs after it (the rest of the chain) then runs slower
  # until they are cleared.
  target_compile_options(vantor_options INTERFACE -mprefer-vector-width=128)
endif()
target_include_directories(vantor_options INTERFACE ${PROJECT_SOURCE_DIR})

if(VANTOR_SANITIZE OR VANTOR_FUZZ)
  set(VANTOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(vantor_options INTERFACE ${VANTOR_SANITIZER_FLAGS})
  target_link_options(vantor_options INTERFACE ${VANTOR_SANITIZER_FLAGS})
endif()
if(VANTOR_TSAN)
  target_compile_options(vantor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vantor_options INTERFACE -fsanitize=thread)
endif()
if(VANTOR_FUZZ)
  # Coverage for libFuzzer in every library the targets link.
  target_compile_options(vantor_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

find_package(Threads REQUIRED)

# vantor_layer(<target> <folders>...)
# Records that the folders' sources build the target, for the layer check of vantor_check_layers.
function(vantor_layer target)
  set_property(GLOBAL APPEND PROPERTY VANTOR_LAYER_TARGETS ${target})
  set_property(GLOBAL PROPERTY VANTOR_LAYER_FOLDERS_${target} ${ARGN})
endfunction()

# vantor_module(<target> [DEPENDS <targets>...])
# One static library from every .cpp below the calling folder.
function(vantor_module target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vantor_layer(${target} ${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC vantor_options Threads::Threads ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE vantor_options Threads::Threads ${ARG_DEPENDS})
  endif()
endfunction()

# vantor_test(<target> [DEPENDS <targets>...] [SOURCES <files>...] [NO_MAIN] [COUNT_ALLOCATIONS])
# One GoogleTest executable from the given sources, or from every .cpp of the calling folder;
# COUNT_ALLOCATIONS links the allocation counter of tests/AllocationCounter.h.
function(vantor_test target)
  cmake_parse_arguments(ARG "NO_MAIN;COUNT_ALLOCATIONS" "" "DEPENDS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(ARG_COUNT_ALLOCATIONS)
    # Replaces the process's allocator entry points: the whole program counts.
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/AllocationCounter.cpp)
  endif()
  find_package(GTest REQUIRED)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE vantor_options ${ARG_DEPENDS} GTest::gmock)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "VANTOR_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# vantor_bench(<name> [DEPENDS <targets>...] [TEST_ARGS <arguments>...])
# One Google Benchmark program, <name> from bench/<name>.cpp, built with the target "benchmarks" that
# tools/bench.sh builds and runs. With the tests, CTest runs each benchmark once (one iteration each, and the
# TEST_ARGS given) to show that it still runs and reports no error.
function(vantor_bench name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;TEST_ARGS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE vantor_options ${ARG_DEPENDS} benchmark::benchmark)
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
  if(VANTOR_TESTS)
    add_test(NAME ${name}_runs COMMAND ${name} --benchmark_min_time=0 --benchmark_format=json ${ARG_TEST_ARGS})
    set_tests_properties(${name}_runs PROPERTIES FAIL_REGULAR_EXPRESSION "\"error_occurred\": true")
  endif()
endfunction()

# vantor_check_layers()
# Called once every folder is added: writes layers.txt, a line per recorded target with its folders, the
# recorded targets it links and whether it links JUCE, and adds the test that compares every folder's
# includes with them (tools/layers/check_includes.py).
function(vantor_check_layers)
  get_property(targets GLOBAL PROPERTY VANTOR_LAYER_TARGETS)
  set(text "")
  foreach(target IN LISTS targets)
    get_property(folders GLOBAL PROPERTY VANTOR_LAYER_FOLDERS_${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    set(linked "")
    set(juce no)
    foreach(link IN LISTS links)
      if(link IN_LIST targets)
        list(APPEND linked ${link})
      elseif(link MATCHES "^juce::")
        set(juce yes)
      endif()
    endforeach()
    string(APPEND text "${target} | ${folders} | ${linked} | ${juce}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME folders_include_only_what_their_libraries_link
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/layers/check_includes.py ${CMAKE_BINARY_DIR}/layers.txt
            ${PROJECT_SOURCE_DIR})
endfunction()
