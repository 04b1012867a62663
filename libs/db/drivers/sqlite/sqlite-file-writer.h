// What the connections of this process to one database file share for
// writing: the write turn and one connection that every write transaction
// begun through the driver runs on while it holds the turn. SQLite drops a
// connection's page cache whenever another connection has written, so
// writers on connections of their own reread the pages they change in every
// transaction; on the one shared connection the pages stay cached from the
// last writer.
//
// SQLite checkpoints the log on the connection that commits, inside the
// commit; on the writer's connection that keeps the turn for the
// checkpoint's milliseconds. So from half SQLite's checkpoint size on, each
// time the log has grown by another step, the committing thread
// checkpoints on its own connection once it has given the turn on, beside
// the next writer, as SQLite's connections do beside each other's writes,
// and the checkpoint in the commit finds little left.
#pragma once

#include "sqlite-write-turn.h"

#include <atomic>
#include <functional>
#include <memory>
#include <sqlite3.h>

class SQLiteFileWriter
{
 public:
   // The writer of the file, its connection opened by open() when it is new.
   // A temporary or in-memory database, which no other connection can
   // reach, gets a writer of its own without a connection: its writes stay
   // on the connection that makes them.
   static std::shared_ptr<SQLiteFileWriter> ofFile(const char *path, const std::function<sqlite3 *()> &open);

   explicit SQLiteFileWriter(sqlite3 *db);
   ~SQLiteFileWriter();
   SQLiteFileWriter(const SQLiteFileWriter &) = delete;
   SQLiteFileWriter &operator=(const SQLiteFileWriter &) = delete;

   SQLiteWriteTurn &turn() { return m_turn; }

   // Null when the writes stay on the connection that makes them.
   sqlite3 *db() const { return m_db; }

   // Checkpoints the log on the given connection if a commit on the
   // writer's connection found it due ahead of SQLite's; one caller takes
   // each such finding.
   void checkpointIfDue(sqlite3 *db);

 private:
   SQLiteWriteTurn m_turn;
   sqlite3 *m_db;
   std::atomic<bool> m_checkpointDue{false};
   // In log pages, touched only by commits on the writer's connection,
   // which hold the turn: the log's size at the last one, and the size at
   // which the next checkpoint ahead of SQLite's is due.
   int m_lastLogPages = 0;
   int m_nextEarlyCheckpoint;

   static int noteCommit(void *context, sqlite3 *db, const char *name, int logPages);
};
