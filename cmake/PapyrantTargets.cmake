# One INTERFACE target carries the language level, the warnings and Qt strictness.
add_library(papyrant_warnings INTERFACE)
target_compile_features(papyrant_warnings INTERFACE cxx_std_20)
target_compile_options(papyrant_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
  -Wnull-dereference -Wimplicit-fallthrough -Wformat=2
  $<$<BOOL:${PAPYRANT_WERROR}>:-Werror>)
target_compile_definitions(papyrant_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
  QT_NO_CAST_FROM_BYTEARRAY QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_KEYWORDS
  QT_DISABLE_DEPRECATED_UP_TO=0x060000)
target_include_directories(papyrant_warnings INTERFACE ${PROJECT_SOURCE_DIR})

# papyrant_library(NAME DIR [DEPS...]): a static library of every source file in DIR.
# New files are picked up without touching any CMakeLists (one class per file).
function(papyrant_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE papyrant_warnings ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC papyrant_warnings ${ARGN})
endfunction()

# papyrant_test(NAME DIR [DEPS...]): one GoogleTest executable for every *Test.cpp in DIR,
# run headless; the test main points the bundle and temporary folders into the build tree.
function(papyrant_test name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE papyrant_testsupport ${ARGN})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
