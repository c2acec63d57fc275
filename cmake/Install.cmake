# Install rules: the programs, the control libraries and the platform libraries, the SQL scripts
# and the sample database, the documentation with the icons' licences, and a desktop entry with
# AppStream metainfo for the host. The Debian documents (copyright, changelog, manual pages) come
# from cmake/DebianFiles.cmake.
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
# AppStream: the screenshot is docs/panel-screenshot.png, published on the product's web page.
configure_file(host/desktop/norvale-kiv-host.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/example.norvale.kiv_host.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/example.norvale.kiv_host.metainfo.xml
  DESTINATION share/metainfo)
install(FILES kiv/icons/png/0004.png DESTINATION share/icons/hicolor/32x32/apps
  RENAME norvale-kiv-host.png)
install(FILES kiv/icons/png/0004@2x.png DESTINATION share/icons/hicolor/64x64/apps
  RENAME norvale-kiv-host.png)

# The sample database, made with the built kiv-sql from the SQL scripts; kiv-host offers it in
# its connection dialog (a user's copy is made on first use, as the installed file is read-only).
set(KIV_SAMPLE_DATABASE ${CMAKE_BINARY_DIR}/packaging/sample/norvale.db)
file(GLOB sample_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sql/embedded/*.sql
  ${CMAKE_SOURCE_DIR}/sql/sample/*.sql)
add_custom_command(OUTPUT ${KIV_SAMPLE_DATABASE}
  COMMAND ${CMAKE_COMMAND} -E env KIV_SQL=$<TARGET_FILE:kiv-sql>
    KIV_SAMPLE_DIR=${CMAKE_BINARY_DIR}/packaging/sample
    ${CMAKE_SOURCE_DIR}/scripts/prepare-sample.sh --database-only
  DEPENDS kiv-sql ${sample_scripts} ${CMAKE_SOURCE_DIR}/scripts/prepare-sample.sh VERBATIM)
add_custom_target(sample-database ALL DEPENDS ${KIV_SAMPLE_DATABASE})
install(FILES ${KIV_SAMPLE_DATABASE} DESTINATION ${KIV_INSTALL_DATADIR}/sample)
