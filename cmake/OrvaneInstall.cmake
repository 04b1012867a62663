# Installed layout, the same as the build tree's:
#   <prefix>/bin              programs
#   <prefix>/lib              shared libraries, database drivers (.ddr) and
#                             server modules (.ovm); the library folder is the
#                             one holding liborvane, and drivers and modules
#                             named without a path are looked up there
#   <prefix>/share/orvane/sql database creation scripts
#   <prefix>/share/orvane/oui the vendor files: links to the system's IEEE
#                             registry exports (Debian's ieee-data), the
#                             28-bit one under the name the server reads;
#                             a site's custom-oui*.csv files go beside them
# Programs and libraries find lib/ through the $ORIGIN/../lib run path, so the
# prefix can be moved as a whole. A plain lib/ (not a multiarch folder) keeps
# that run path true.
set(ORVANE_INSTALLED_LIBRARIES orvane orvane-curl ovdb ovsnmp ovnetconf ovmodbus eipclient ovsl ovlp libovdbmgr ovsrv ovagent ovcore sqlite-ddr pgsql-ddr restapi aikit otlp kpicalc ntcb wlanlink stacount jira redmine mcp leef ntopng docker cfgbackup oxidized)
set(ORVANE_INSTALLED_PROGRAMS orvaned ovdbmgr ovencpasswd ovminfo ovgenguid ovscript ovadm ovmibc ovget ovupload ovdownload ovwsget ovap ovaction)

set(installed_files)
foreach(target IN LISTS ORVANE_INSTALLED_LIBRARIES)
  if(TARGET ${target})
    install(TARGETS ${target} LIBRARY DESTINATION lib)
    list(APPEND installed_files "lib/$<TARGET_FILE_NAME:${target}>")
  endif()
endforeach()
foreach(target IN LISTS ORVANE_INSTALLED_PROGRAMS)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION bin)
    list(APPEND installed_files "bin/$<TARGET_FILE_NAME:${target}>")
  endif()
endforeach()

install(FILES ${ORVANE_SCHEMA_SCRIPTS} DESTINATION share/orvane/sql)
foreach(script IN LISTS ORVANE_SCHEMA_SCRIPTS)
  get_filename_component(script_name ${script} NAME)
  list(APPEND installed_files "share/orvane/sql/${script_name}")
endforeach()

# Vendor file name the server reads -> the registry export it links to.
set(ORVANE_IEEE_DATA_DIR /usr/share/ieee-data)
set(ORVANE_OUI_FILES oui.csv=oui.csv oui28.csv=mam.csv oui36.csv=oui36.csv)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/orvane/oui)
foreach(pair IN LISTS ORVANE_OUI_FILES)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 link_name)
  list(GET pair 1 source_name)
  file(CREATE_LINK ${ORVANE_IEEE_DATA_DIR}/${source_name} ${CMAKE_BINARY_DIR}/share/orvane/oui/${link_name} SYMBOLIC)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/orvane/oui\")
file(CREATE_LINK ${ORVANE_IEEE_DATA_DIR}/${source_name} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/orvane/oui/${link_name}\" SYMBOLIC)")
  list(APPEND installed_files "share/orvane/oui/${link_name}")
endforeach()

if(ORVANE_TESTS)
  add_test(NAME install-layout
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install-layout-test.sh ${CMAKE_BINARY_DIR} ${installed_files})
endif()
