# Outside libraries, all from Debian packages (scripts/setup-debian.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
# 3.37 for pragma_table_list, from which a table rebuild learns whether a
# table is WITHOUT ROWID, and for sqlite3_changes64.
find_package(SQLite3 3.37 REQUIRED)
find_package(PostgreSQL REQUIRED)
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET jansson)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8 libpcre2-32)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
# The directory client of the LDAP synchronisation and LDAP logins.
pkg_check_modules(LDAP REQUIRED IMPORTED_TARGET ldap)
# The embedded HTTP server of the web API.
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
# The XMPP client library of the XMPP notification driver.
pkg_check_modules(STROPHE REQUIRED IMPORTED_TARGET libstrophe)
# The message library and compiler of the OpenTelemetry receiver module.
pkg_check_modules(PROTOBUF REQUIRED IMPORTED_TARGET protobuf)
find_program(PROTOC_EXECUTABLE protoc REQUIRED)
