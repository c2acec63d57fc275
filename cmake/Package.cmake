# cpack -G DEB: one package with the programs, libraries, scripts and documentation. The
# dependencies on shared libraries come from dpkg-shlibdeps; the rest are named here.
set(CPACK_PACKAGE_NAME norvale)
set(CPACK_PACKAGE_VENDOR "Norvale")
set(CPACK_PACKAGE_CONTACT "Norvale maintainers <maintainers@norvale.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Alert panel for association staff, with its host and SQL tool")
# One line each, as Debian wants the extended description (at most 80 columns).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "The KIV alert panel and KIVDetail alert item as Qt control libraries, the"
  "kiv-host application that hosts them, the kiv-sql command-line client and"
  "the kiv-serve HTTP service that serves the alerts of the web rule groups.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KIV_PRODUCT_URL})
# The Debian revision comes from the newest entry of packaging/debian/changelog.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KIV_DEBIAN_REVISION})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/bin)
# Qt finds its platform plugins at run time (no link-time dependency shows them), and so does the
# platform library the ODBC driver manager (loaded on a first ODBC connection); the controls
# draw in Arial, which fontconfig maps to the metric-compatible Liberation Sans, and the rest in
# the default sans-serif face (DejaVu Sans); the ODBC drivers are chosen by the deployment.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libodbc2, fonts-liberation | fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, unixodbc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc, odbc-postgresql, freetds-bin")
set(CPACK_GENERATOR DEB)
include(CPack)
