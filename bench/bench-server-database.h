// The database a benchmark runs the real server on, as an operator names it
// in the server's configuration: a SQLite file in the server's own folder, or
// an empty PostgreSQL database given as "server,database,login" (the server
// "host" or "host:port", trusted without a password, as the tests' server
// trusts its role).
#pragma once

#include <string>

struct ServerDatabase
{
   std::string kind = "sqlite"; // the database tool's kind for "init"
   std::string server, name, login;
};

// False when the text holds less than three parts.
inline bool PostgresDatabase(const std::string &text, ServerDatabase *database)
{
   size_t first = text.find(','), second = (first == std::string::npos) ? first : text.find(',', first + 1);
   if (second == std::string::npos)
      return false;
   *database = ServerDatabase{"pgsql", text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
   return true;
}

// The database's lines of the server's configuration; a SQLite database is
// the file given.
inline std::string ServerDatabaseSettings(const ServerDatabase &database, const std::string &sqliteFile)
{
   if (database.kind == "sqlite")
      return "DBDriver = sqlite\nDBName = " + sqliteFile + "\n";
   return "DBDriver = pgsql\nDBServer = " + database.server + "\nDBName = " + database.name + "\nDBLogin = " + database.login +
          "\nDBPassword = \"\"\n";
}
