# Where an installation puts things, relative to its prefix. The libraries are private to the
# programs: they live in their own folder, found through a run path relative to the programs.
set(KIV_INSTALL_BINDIR bin)
set(KIV_INSTALL_LIBDIR lib/norvale)
set(KIV_INSTALL_DATADIR share/norvale)
set(KIV_INSTALL_DOCDIR share/doc/norvale)
file(RELATIVE_PATH KIV_LIBDIR_FROM_BINDIR /${KIV_INSTALL_BINDIR} /${KIV_INSTALL_LIBDIR})
