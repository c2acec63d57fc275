# Install rules: the programs, the control libraries and the platform library, the SQL scripts,
# the documentation with the icons' licences, and a desktop entry for the host.
set_target_properties(kiv-host kiv-sql kiv-serve PROPERTIES
  INSTALL_RPATH "$ORIGIN/${KIV_LIBDIR_FROM_BINDIR}")
set_target_properties(KIV KIVDetail kivplatform kivplatformcore PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS kiv-host kiv-sql kiv-serve RUNTIME DESTINATION ${KIV_INSTALL_BINDIR})
install(TARGETS KIV KIVDetail kivplatform kivplatformcore LIBRARY DESTINATION ${KIV_INSTALL_LIBDIR})

install(FILES sql/KIV_install.sql sql/KIV_fixed_text.sql DESTINATION ${KIV_INSTALL_DATADIR}/sql)
install(DIRECTORY sql/embedded sql/sample DESTINATION ${KIV_INSTALL_DATADIR}/sql
  FILES_MATCHING PATTERN "*.sql")

install(FILES README.md DESTINATION ${KIV_INSTALL_DOCDIR})
install(FILES kiv/icons/ATTRIBUTION.md kiv/icons/MANIFEST.tsv
  DESTINATION ${KIV_INSTALL_DOCDIR}/icons)
install(DIRECTORY kiv/icons/licenses DESTINATION ${KIV_INSTALL_DOCDIR}/icons)

install(FILES host/desktop/norvale-kiv-host.desktop DESTINATION share/applications)
install(FILES kiv/icons/png/0004.png DESTINATION share/icons/hicolor/32x32/apps
  RENAME norvale-kiv-host.png)
install(FILES kiv/icons/png/0004@2x.png DESTINATION share/icons/hicolor/64x64/apps
  RENAME norvale-kiv-host.png)
