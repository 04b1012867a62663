// Creates the server's tables in a benchmark database with the creation
// script the build made for that type of database ("sqlite", "pgsql").
#pragma once

#include <ovdb.h>
#include <ovdbmgr.h>

#include <fstream>
#include <sstream>
#include <string>

inline bool RunCreationScript(db_handle_t *hdb, const char *type)
{
   std::ifstream in(std::string(SCHEMA_SCRIPT_DIR) + "/dbinit_" + type + ".sql");
   std::stringstream text;
   text << in.rdbuf();
   std::string script = text.str();
   for (const std::string &statement : SplitSQLBatch(script))
   {
      if (!DBQuery(hdb, String(statement.c_str())))
         return false;
   }
   return !script.empty();
}
