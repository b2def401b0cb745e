# Sanitizer and fuzzing builds instrument every target, so a report from any library fails. The
# sanitizer suite builds with the usual compiler; the fuzzers need clang.
if(PAPYRANT_SANITIZE AND PAPYRANT_SANITIZE_THREADS)
  message(FATAL_ERROR "PAPYRANT_SANITIZE and PAPYRANT_SANITIZE_THREADS cannot be combined")
endif()
if(PAPYRANT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(PAPYRANT_SANITIZE_THREADS)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(PAPYRANT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PAPYRANT_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage for the fuzzers; the engine itself is linked into the fuzz targets only.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
