# Installation layout and the Debian package (cpack -G DEB in the build
# folder). The programs go to <prefix>/bin, the service unit, its environment
# file and the udev rule and line.ini examples next to them; the package's maintainer
# scripts make the service user and its home.
set(LINE_STATION_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(LINE_STATION_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)
set(LINE_STATION_DOCDIR ${LINE_STATION_INSTALL_PREFIX}/share/doc/line-station)

# The package's version is the project's, its revision the one of the newest
# changelog entry, which must name the project's version.
file(STRINGS ${LINE_STATION_PACKAGING_DIR}/changelog LINE_STATION_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT LINE_STATION_CHANGELOG_TOP MATCHES "^line-station \\(([^-)]+)-([^)]+)\\)")
    message(FATAL_ERROR "packaging/changelog: first line is not 'line-station (<version>-<revision>) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog: newest entry is ${CMAKE_MATCH_1}, the project is "
                        "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(LINE_STATION_DEB_REVISION ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${LINE_STATION_PACKAGING_DIR}/changelog)

file(MAKE_DIRECTORY ${LINE_STATION_GENERATED_DIR})
foreach(script postinst prerm postrm)
    configure_file(${LINE_STATION_PACKAGING_DIR}/${script}.in
        ${LINE_STATION_GENERATED_DIR}/${script} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
endforeach()
configure_file(${LINE_STATION_PACKAGING_DIR}/conffiles.in ${LINE_STATION_GENERATED_DIR}/conffiles
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The units: the kiosk, and the root helpers of the USB sticks, which share
# one sandbox.
file(READ ${LINE_STATION_PACKAGING_DIR}/helper-sandbox.conf LINE_STATION_HELPER_SANDBOX)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${LINE_STATION_PACKAGING_DIR}/helper-sandbox.conf)
set(LINE_STATION_UNITS line-station.service line-station-media@.service
    line-station-eject.socket line-station-eject@.service)
foreach(unit ${LINE_STATION_UNITS})
    configure_file(${LINE_STATION_PACKAGING_DIR}/${unit}.in ${LINE_STATION_GENERATED_DIR}/${unit} @ONLY)
endforeach()
# Debian wants the changelog compressed, without a time stamp in the header.
execute_process(COMMAND gzip -9 -n -c ${LINE_STATION_PACKAGING_DIR}/changelog
    OUTPUT_FILE ${LINE_STATION_GENERATED_DIR}/changelog.Debian.gz
    RESULT_VARIABLE LINE_STATION_GZIP_RESULT)
if(NOT LINE_STATION_GZIP_RESULT EQUAL 0)
    message(FATAL_ERROR "gzip of packaging/changelog failed: ${LINE_STATION_GZIP_RESULT}")
endif()

foreach(program line-station b358-sim)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION bin)
    endif()
endforeach()
foreach(unit ${LINE_STATION_UNITS})
    install(FILES ${LINE_STATION_GENERATED_DIR}/${unit} DESTINATION ${LINE_STATION_SYSTEMD_UNITDIR})
endforeach()
install(PROGRAMS ${LINE_STATION_PACKAGING_DIR}/line-station-kiosk-wait
    ${LINE_STATION_PACKAGING_DIR}/line-station-media
    DESTINATION ${LINE_STATION_INSTALL_LIBEXECDIR})
install(FILES ${LINE_STATION_PACKAGING_DIR}/71-line-station-media.rules
    DESTINATION ${LINE_STATION_UDEV_RULESDIR})
install(FILES ${LINE_STATION_PACKAGING_DIR}/line-station.default
    DESTINATION ${LINE_STATION_SYSCONFDIR}/default RENAME line-station)
install(FILES ${LINE_STATION_PACKAGING_DIR}/70-line-station.rules
    ${LINE_STATION_PACKAGING_DIR}/line.ini
    DESTINATION share/doc/line-station/examples)
install(FILES ${LINE_STATION_PACKAGING_DIR}/copyright ${CMAKE_SOURCE_DIR}/README.md
    ${LINE_STATION_GENERATED_DIR}/changelog.Debian.gz
    DESTINATION share/doc/line-station)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME line-station)
set(CPACK_PACKAGE_VENDOR "Line Station developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Line Station Dev <dev@line-station.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator station of a weighing and dosing line")
set(CPACK_PACKAGE_DESCRIPTION
"Full-screen touch application that polls the line's B358 dosing controller
over an RS-485 serial bus, shows weights, states and alarms, keeps the
weight history and event log in SQLite and exports reports as CSV.
It runs as the service user line-station with its data in
${LINE_STATION_INSTALL_HOME} and starts at boot through the
line-station systemd unit. b358-sim, a simulated controller on a
pseudo-terminal, is included for tests and training.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${LINE_STATION_INSTALL_PREFIX})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LINE_STATION_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by the library scan: the maintainer scripts' adduser, the font
# with the Cyrillic letters, systemd (the units, systemd-mount for the USB
# sticks); udev runs the sticks' rule; sqlite3 for backups, Qt's input
# plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, fonts-dejavu-core, systemd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, sqlite3, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${LINE_STATION_GENERATED_DIR}/postinst
    ${LINE_STATION_GENERATED_DIR}/prerm
    ${LINE_STATION_GENERATED_DIR}/postrm
    ${LINE_STATION_GENERATED_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
