# Debian's hardening, the flags dpkg-buildflags gives with hardening=+all, for every target of
# the tree: stack protector, fortified C library calls (they need optimisation, so not in Debug
# builds), read-only relocations and immediate binding. The sanitizer builds leave fortification
# out, since AddressSanitizer checks those calls itself.
# The package build switches it on (scripts/test.sh, and whoever runs cpack: check-package.sh
# refuses a package without it); a developer's build may leave it off.
option(KIV_HARDENING "Build with Debian's hardening flags" OFF)
if(KIV_HARDENING)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  if(NOT KIV_SANITIZE AND NOT KIV_FUZZ)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
