# Where an installation puts things, relative to its prefix. The libraries are private to the
# programs: they live in their own folder, found through a run path relative to the programs.
# It is the architecture's private folder (Debian's lib/<triplet>/<package>), which the dynamic
# linker's cache does not cover, so the package runs no ldconfig.
set(KIV_INSTALL_BINDIR bin)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(KIV_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/norvale)
else()
  set(KIV_INSTALL_LIBDIR lib/norvale)
endif()
set(KIV_INSTALL_DATADIR share/norvale)
set(KIV_INSTALL_DOCDIR share/doc/norvale)
file(RELATIVE_PATH KIV_LIBDIR_FROM_BINDIR /${KIV_INSTALL_BINDIR} /${KIV_INSTALL_LIBDIR})
