# The sanitizer build (VORN_SANITIZE) and the fuzz build (VORN_FUZZ): clang, AddressSanitizer and
# UndefinedBehaviorSanitizer on every target. Undefined behaviour stops the program (no recovery), so a
# finding fails its test instead of scrolling past in the output. The fuzz build also instruments the
# code for libFuzzer's coverage; the fuzz targets alone link libFuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VORN_SANITIZE and VORN_FUZZ need clang: configure with CC=clang CXX=clang++")
endif()
set(VORN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
if(VORN_FUZZ)
  list(APPEND VORN_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${VORN_SANITIZER_FLAGS})
add_link_options(-fsanitize=address,undefined)
