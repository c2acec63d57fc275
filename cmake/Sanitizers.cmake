# Instrumented builds, one option each; both apply to every target of the tree.
#
# KIV_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer (GCC or Clang). Undefined
# behaviour stops the program, so a test that meets it fails; the test environment carries the
# options (see kiv_sanitizer_environment).
#
# KIV_FUZZ: the libFuzzer targets under fuzz/ (Clang only). The whole tree is built with
# coverage for the fuzzer and with both sanitizers, so that a fault the fuzzer reaches in a
# library is reported where it happens.
option(KIV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KIV_FUZZ "Build the libFuzzer targets (needs Clang)" OFF)

set(KIV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer)

if(KIV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KIV_FUZZ needs Clang: configure with -DCMAKE_CXX_COMPILER=clang++ "
      "-DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${KIV_SANITIZER_FLAGS})
  add_link_options(${KIV_SANITIZER_FLAGS})
elseif(KIV_SANITIZE)
  add_compile_options(${KIV_SANITIZER_FLAGS})
  add_link_options(${KIV_SANITIZER_FLAGS})
endif()

# The ODBC driver manager loads its installer library at run time and unloads it again before
# the process ends; the leak check at exit then cannot name the library that holds the memory
# it keeps, and no suppression by library name applies. Linked into every program of an
# instrumented build, the library stays loaded. (Test drivers stay loaded through DontDLClose.)
if(KIV_SANITIZE OR KIV_FUZZ)
  add_link_options(LINKER:--push-state,--no-as-needed -lodbcinst LINKER:--pop-state)
endif()

# Environment entries for tests of an instrumented build (empty otherwise). Leaks that the
# toolkit and the font library keep until exit are suppressed by name; any other leak fails.
set(KIV_SANITIZER_ENVIRONMENT "")
if(KIV_SANITIZE OR KIV_FUZZ)
  set(KIV_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
