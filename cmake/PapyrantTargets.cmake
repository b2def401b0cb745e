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

# papyrant_forbid_links(TARGET FORBIDDEN...): fails the configure when any of FORBIDDEN is in
# TARGET's link closure, so a library's layer is kept by its link line, not by a comment. Call it
# once every target is defined.
function(papyrant_forbid_links target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST ARGN)
      message(FATAL_ERROR "${target} must not link ${current} (found in its link closure)")
    endif()
    get_target_property(type ${current} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # Static libraries carry their dependencies as $<LINK_ONLY:...>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()
