// The benchmark's statements on SQLite through its C library and on
// PostgreSQL through libpq (store-statements.h).
#include "store-statements.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
constexpr int SQLITE_BUSY_WAIT_MS = 5000;

using Row = std::function<void(const char *firstColumn)>;

// Parameters bound by their names, so "$2" may come before "$1" in the text.
bool SqliteStatement(sqlite3 *db, const StoreStatement &statement, const Row &row)
{
   // A failed prepare leaves this null; sqlite3_finalize accepts that, so one exit path serves
   // success and failure.
   sqlite3_stmt *prepared = nullptr;
   bool done = (sqlite3_prepare_v2(db, statement.first.c_str(), -1, &prepared, nullptr) == SQLITE_OK);
   for (size_t i = 0; done && (i < statement.second.size()); i++)
   {
      // The name lookup gives 0 when the text doesn't use that parameter, and its value is then
      // skipped rather than treated as an error.
      int index = sqlite3_bind_parameter_index(prepared, ("$" + std::to_string(i + 1)).c_str());
      done = (index == 0) || (sqlite3_bind_int64(prepared, index, statement.second[i]) == SQLITE_OK);
   }
   int step = SQLITE_ROW;
   // Statements without rows, such as an INSERT, reach SQLITE_DONE on the first step. A result
   // other than a row or SQLITE_DONE, such as a lock still held after the busy wait, ends the loop
   // and counts as failure.
   while (done && ((step = sqlite3_step(prepared)) == SQLITE_ROW))
      row(reinterpret_cast<const char *>(sqlite3_column_text(prepared, 0)));
   done = done && (step == SQLITE_DONE);
   if (!done)
      fprintf(stderr, "otlp-bench: SQLite refuses \"%s\": %s\n", statement.first.c_str(), sqlite3_errmsg(db));
   sqlite3_finalize(prepared);
   return done;
}

// Opens without the create flag, so a missing file is an error instead of a new empty database.
// After the first failure the remaining statements and the COMMIT are skipped, and closing the
// connection rolls back what was done.
bool OnSqlite(const std::string &file, const std::vector<StoreStatement> &statements, const Row &row)
{
   sqlite3 *db = nullptr;
   bool done = (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
   sqlite3_busy_timeout(db, SQLITE_BUSY_WAIT_MS);
   // A lone statement is already atomic, so only two or more need BEGIN and COMMIT around them.
   bool transaction = statements.size() > 1;
   done = done && (!transaction || (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK));
   for (const StoreStatement &statement : statements)
      done = done && SqliteStatement(db, statement, row);
   done = done && (!transaction || (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK));
   sqlite3_close(db);
   return done;
}

bool PostgresStatement(PGconn *connection, const StoreStatement &statement, const Row &row)
{
   std::vector<std::string> texts;
   for (int64_t value : statement.second)
      texts.push_back(std::to_string(value));
   // The pointers are taken only once texts is complete, since a growing vector moves its strings
   // and would leave earlier pointers dangling.
   std::vector<const char *> values;
   for (const std::string &text : texts)
      values.push_back(text.c_str());
   // With no types given the server infers each parameter's from the statement; the final 0 asks
   // for results as text, the form the row callback expects.
   PGresult *result = PQexecParams(connection, statement.first.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
   ExecStatusType status = PQresultStatus(result);
   bool done = (status == PGRES_TUPLES_OK) || (status == PGRES_COMMAND_OK);
   // PQgetvalue gives an empty string for NULL, so the null test keeps NULL apart, as SQLite's
   // null pointer does. The text belongs to the result, so rows are handed over before PQclear.
   for (int r = 0; done && (r < PQntuples(result)); r++)
      row(PQgetisnull(result, r, 0) ? nullptr : PQgetvalue(result, r, 0));
   if (!done)
      fprintf(stderr, "otlp-bench: PostgreSQL refuses \"%s\": %s\n", statement.first.c_str(), PQerrorMessage(connection));
   PQclear(result);
   return done;
}

bool OnPostgres(const ServerDatabase &database, const std::vector<StoreStatement> &statements, const Row &row)
{
   size_t colon = database.server.rfind(':');
   std::string host = database.server.substr(0, colon), port = (colon == std::string::npos) ? "" : database.server.substr(colon + 1);
   const char *keywords[] = {"host", "port", "user", "dbname", nullptr};
   const char *values[] = {host.c_str(), port.c_str(), database.login.c_str(), database.name.c_str(), nullptr};
   PGconn *connection = PQconnectdbParams(keywords, values, 0);
   bool done = (PQstatus(connection) == CONNECTION_OK);
   if (!done)
      fprintf(stderr, "otlp-bench: PostgreSQL refuses the connection: %s\n", PQerrorMessage(connection));
   bool transaction = statements.size() > 1;
   done = done && (!transaction || PostgresStatement(connection, {"BEGIN", {}}, row));
   for (const StoreStatement &statement : statements)
      done = done && PostgresStatement(connection, statement, row);
   done = done && (!transaction || PostgresStatement(connection, {"COMMIT", {}}, row));
   // Needed after a failed connection too, as libpq still allocates the object; a transaction left
   // open by a failure ends uncommitted.
   PQfinish(connection);
   return done;
}

bool Run(const StoreLocation &store, const std::vector<StoreStatement> &statements, const Row &row)
{
   return (store.database.kind == "sqlite") ? OnSqlite(store.sqliteFile, statements, row) : OnPostgres(store.database, statements, row);
}
} // namespace

bool RunStatements(const StoreLocation &store, const std::vector<StoreStatement> &statements)
{
   return Run(store, statements, [](const char *) {});
}

long long QueryNumber(const StoreLocation &store, const std::string &query, const std::vector<int64_t> &parameters)
{
   long long number = -1;
   // A NULL value becomes 0, while a query that yields no row leaves -1.
   bool done = Run(store, {{query, parameters}}, [&](const char *value) { number = (value != nullptr) ? atoll(value) : 0; });
   return done ? number : -1;
}

std::vector<std::string> QueryTexts(const StoreLocation &store, const std::string &query)
{
   std::vector<std::string> texts;
   // The outcome isn't passed on, so a query refused at once looks like one without rows;
   // CopyItems takes an empty column list as failure.
   Run(store, {{query, {}}}, [&](const char *value) { texts.push_back((value != nullptr) ? value : ""); });
   return texts;
}
