// Timed stops of the real server on a scale database: started, left to
// settle, then stopped by SIGTERM or the console's "down", timed from the
// signal to the process's exit. On PostgreSQL the stop's commits and rows
// written are read from the server's statistics of the database, before the
// signal and once every connection of the stopped server has ended, over a
// connection to another database so the reads count in neither.
#pragma once

#include <string>

enum class StopKind
{
   Terminate,
   ConsoleDown
};

const char *StopKindName(StopKind kind);

// A PostgreSQL database given as "server,database,login" (the server as
// host:port), with no password.
struct PostgresTarget
{
   std::string server, database, login;
};

// False when the text is not of that form.
bool ParsePostgresTarget(const std::string &text, PostgresTarget *target);

// Makes the database hold the SQLite snapshot: initialised and migrated with
// the database tool unless it holds the server's tables already (a former
// run). False, with the tool's output printed, when that fails.
bool MigrateSnapshotInto(const std::string &snapshot, const PostgresTarget &target);

struct StopFigures
{
   double seconds = 0;
   int exitCode = 0;
   long long commits = -1; // -1 on SQLite
   long long rowsWritten = -1;
};

// One stop on a fresh copy of the SQLite snapshot, or on the PostgreSQL
// database when postgres is not null. False, with the reason printed, when
// the server did not start or stop.
bool TimedStop(const std::string &snapshot, const PostgresTarget *postgres, StopKind kind, int settleSeconds, StopFigures *figures);
