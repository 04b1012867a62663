# Installed layout, the same as the build tree's:
#   <prefix>/bin              programs
#   <prefix>/lib              shared libraries and database drivers (.ddr);
#                             the library folder is the one holding liborvane,
#                             and drivers are looked up there
#   <prefix>/share/orvane/sql database creation scripts
# Programs and libraries find lib/ through the $ORIGIN/../lib run path, so the
# prefix can be moved as a whole. A plain lib/ (not a multiarch folder) keeps
# that run path true.
set(ORVANE_INSTALLED_LIBRARIES orvane ovdb ovsnmp ovnetconf ovmodbus eipclient ovsl ovlp libovdbmgr ovsrv ovagent ovcore sqlite-ddr pgsql-ddr)
set(ORVANE_INSTALLED_PROGRAMS orvaned ovdbmgr ovencpasswd ovminfo ovgenguid ovscript ovadm)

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

if(ORVANE_TESTS)
  add_test(NAME install-layout
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install-layout-test.sh ${CMAKE_BINARY_DIR} ${installed_files})
endif()
