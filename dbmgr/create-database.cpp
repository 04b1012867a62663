// Creation of the database and its login with a DBA's credentials (-C), in the statements of
// each engine, every configured name quoted so that it can never end its identifier early.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <cwctype>
#include <strings.h>

namespace
{
// Wraps a name in the dialect's identifier quotes, doubling any closing
// quote inside, so a configured name can never end the identifier early.
String QuoteIdentifier(const wchar_t *name, wchar_t open, wchar_t close)
{
   StringBuffer quoted;
   quoted.append(open);
   for (const wchar_t *p = name; *p != 0; p++)
   {
      quoted.append(*p);
      if (*p == close)
         quoted.append(close);
   }
   quoted.append(close);
   return String(quoted.cstr());
}

// Oracle folds unquoted names to upper case; folding before quoting keeps
// the account the server later logs in with.
String QuoteOracleIdentifier(const wchar_t *name)
{
   StringBuffer upper;
   for (const wchar_t *p = name; *p != 0; p++)
      upper.append(static_cast<wchar_t>(towupper(*p)));
   return QuoteIdentifier(upper.cstr(), L'"', L'"');
}

bool RunAll(std::initializer_list<String> statements)
{
   for (const String &statement : statements)
   {
      if (!SQLQuery(statement.cstr(), false))
         return false;
   }
   return true;
}

String Concat(std::initializer_list<const wchar_t *> parts)
{
   StringBuffer text;
   for (const wchar_t *part : parts)
      text.append(part);
   return String(text.cstr());
}

bool CreateOnMSSQL(const wchar_t *dbName, const wchar_t *dbLogin, const wchar_t *dbPassword)
{
   String database = QuoteIdentifier(dbName, L'[', L']');
   if (!RunAll({L"USE master", Concat({L"CREATE DATABASE ", database.cstr()})}))
      return false;
   if (!wcscmp(dbLogin, L"*"))
      return true;
   String login = QuoteIdentifier(dbLogin, L'[', L']');
   String password = DBPrepareString(g_dbHandle, dbPassword);
   return RunAll(
       {Concat({L"CREATE LOGIN ", login.cstr(), L" WITH PASSWORD = N", password.cstr(), L", DEFAULT_DATABASE = ", database.cstr()}),
        Concat({L"ALTER AUTHORIZATION ON DATABASE::", database.cstr(), L" TO ", login.cstr()})});
}

bool CreateOnMySQL(const wchar_t *dbName, const wchar_t *dbLogin, const wchar_t *dbPassword)
{
   String database = QuoteIdentifier(dbName, L'`', L'`');
   String login = QuoteIdentifier(dbLogin, L'`', L'`');
   String password = DBPrepareString(g_dbHandle, dbPassword);
   return RunAll({Concat({L"CREATE DATABASE ", database.cstr()}),
                  Concat({L"CREATE USER ", login.cstr(), L" IDENTIFIED BY ", password.cstr()}),
                  Concat({L"CREATE USER ", login.cstr(), L"@localhost IDENTIFIED BY ", password.cstr()}),
                  Concat({L"GRANT ALL ON ", database.cstr(), L".* TO ", login.cstr()}),
                  Concat({L"GRANT ALL ON ", database.cstr(), L".* TO ", login.cstr(), L"@localhost"}), String(L"FLUSH PRIVILEGES")});
}

bool CreateOnOracle(const wchar_t *dbLogin, const wchar_t *dbPassword)
{
   String login = QuoteOracleIdentifier(dbLogin);
   String password = QuoteIdentifier(dbPassword, L'"', L'"');
   return RunAll({Concat({L"CREATE USER ", login.cstr(), L" IDENTIFIED BY ", password.cstr()}),
                  Concat({L"ALTER USER ", login.cstr(), L" QUOTA UNLIMITED ON USERS"}),
                  Concat({L"GRANT CREATE SESSION, RESOURCE, CREATE VIEW TO ", login.cstr()})});
}

bool CreateOnPostgreSQL(const wchar_t *dbName, const wchar_t *dbLogin, const wchar_t *dbPassword)
{
   String database = QuoteIdentifier(dbName, L'"', L'"');
   String login = QuoteIdentifier(dbLogin, L'"', L'"');
   String password = DBPrepareString(g_dbHandle, dbPassword);
   return RunAll({Concat({L"CREATE USER ", login.cstr(), L" WITH PASSWORD ", password.cstr()}),
                  Concat({L"CREATE DATABASE ", database.cstr(), L" OWNER ", login.cstr()})});
}
} // namespace

bool CreateDatabaseAndUser(const char *driverName, const wchar_t *dbName, const wchar_t *dbLogin, const wchar_t *dbPassword)
{
   WriteToTerminal(L"Creating database and user...\n");
   if (!strcasecmp(driverName, "mssql"))
      return CreateOnMSSQL(dbName, dbLogin, dbPassword);
   if (!strcasecmp(driverName, "mysql") || !strcasecmp(driverName, "mariadb"))
      return CreateOnMySQL(dbName, dbLogin, dbPassword);
   if (!strcasecmp(driverName, "oracle"))
      return CreateOnOracle(dbLogin, dbPassword);
   if (!strcasecmp(driverName, "pgsql"))
      return CreateOnPostgreSQL(dbName, dbLogin, dbPassword);
   WriteToTerminal(L"Database creation is not implemented for selected database type");
   return false;
}
