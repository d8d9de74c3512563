# The sanitizer build (VORN_SANITIZE) and the fuzz build (VORN_FUZZ): clang, AddressSanitizer and
# UndefinedBehaviorSanitizer on every target. Undefined behaviour stops the program (no recovery), so a
# finding fails its test instead of scrolling past in the output. The fuzz build also instruments the
# code for libFuzzer's coverage; the fuzz targets alone link libFuzzer's main. The thread build
# (VORN_TSAN) is a build of its own: ThreadSanitizer cannot share a program with AddressSanitizer.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VORN_SANITIZE, VORN_FUZZ and VORN_TSAN need clang: configure with CC=clang CXX=clang++")
endif()
if(VORN_TSAN)
  if(VORN_SANITIZE OR VORN_FUZZ)
    message(FATAL_ERROR "VORN_TSAN goes in a build folder of its own, without VORN_SANITIZE and VORN_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  return()
endif()
set(VORN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
if(VORN_FUZZ)
  list(APPEND VORN_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${VORN_SANITIZER_FLAGS})
add_link_options(-fsanitize=address,undefined)
