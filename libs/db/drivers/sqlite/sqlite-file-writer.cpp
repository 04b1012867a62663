// The writer each database file of the process shares, found by path and file identity, and the
// checkpoints of the log that its commits schedule ahead of SQLite's own.
#include "sqlite-file-writer.h"

#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <utility>

// The file a path names now; a file removed and made anew under the same
// path while connections to the old one are open is another file.
static std::pair<dev_t, ino_t> FileIdentity(const char *path)
{
   struct stat st;
   if (stat(path, &st) != 0)
      return {0, 0};
   return {st.st_dev, st.st_ino};
}

std::shared_ptr<SQLiteFileWriter> SQLiteFileWriter::ofFile(const char *path, const std::function<sqlite3 *()> &open)
{
   if (path == nullptr || *path == 0)
      return std::make_shared<SQLiteFileWriter>(nullptr);
   static std::mutex mutex;
   static std::map<std::pair<std::string, std::pair<dev_t, ino_t>>, std::weak_ptr<SQLiteFileWriter>> writers;
   std::lock_guard<std::mutex> lock(mutex);
   auto key = std::make_pair(std::string(path), FileIdentity(path));
   auto found = writers.find(key);
   if (found != writers.end())
   {
      if (std::shared_ptr<SQLiteFileWriter> writer = found->second.lock())
         return writer;
   }
   std::erase_if(writers, [](const auto &entry) { return entry.second.expired(); });
   sqlite3 *db = open();
   if (db == nullptr)
      return nullptr;
   auto writer = std::make_shared<SQLiteFileWriter>(db);
   writers[key] = writer;
   return writer;
}

// SQLite's own threshold for checkpoints of the log, in pages, the size
// from which the log is checkpointed outside the turn ahead of it, and how
// much it grows between those: each checkpoint also syncs both files.
constexpr int CHECKPOINT_LOG_PAGES = 1000;
constexpr int EARLY_CHECKPOINT_LOG_PAGES = CHECKPOINT_LOG_PAGES / 2;
constexpr int EARLY_CHECKPOINT_STEP_PAGES = 100;

// Every write of the process goes through the writer's connection, so its
// page cache keeps the pages those writes touch from one transaction to the
// next: collected values come in time order across many items, and each
// transaction changes a leaf page or more of every item. SQLite's 2 MiB
// hold a few hundred pages; 64 MiB (a KiB count when negative) those of
// tens of thousands of items, and the map reads a page missing from it
// without a system call. Refused, they leave SQLite's defaults.
constexpr char WRITER_CACHE_PRAGMAS[] = "PRAGMA cache_size=-65536; PRAGMA mmap_size=268435456";

SQLiteFileWriter::SQLiteFileWriter(sqlite3 *db) : m_db(db), m_nextEarlyCheckpoint(EARLY_CHECKPOINT_LOG_PAGES)
{
   if (m_db == nullptr)
      return;
   sqlite3_wal_hook(m_db, noteCommit, this);
   sqlite3_exec(m_db, WRITER_CACHE_PRAGMAS, nullptr, nullptr, nullptr);
}

// At SQLite's threshold the checkpoint runs in the commit, as SQLite's own
// does, so the log is copied in full before the next writer begins and
// starts over from its beginning; by then the checkpoints ahead of it have
// left little to copy.
int SQLiteFileWriter::noteCommit(void *context, sqlite3 *db, const char *name, int logPages)
{
   auto writer = static_cast<SQLiteFileWriter *>(context);
   if (logPages >= CHECKPOINT_LOG_PAGES)
   {
      sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
   }
   else
   {
      if (logPages < writer->m_lastLogPages)
         writer->m_nextEarlyCheckpoint = EARLY_CHECKPOINT_LOG_PAGES;
      if (logPages >= writer->m_nextEarlyCheckpoint)
      {
         writer->m_nextEarlyCheckpoint = logPages + EARLY_CHECKPOINT_STEP_PAGES;
         writer->m_checkpointDue.store(true);
      }
   }
   writer->m_lastLogPages = logPages;
   return SQLITE_OK;
}

// Passive, as SQLite's own: it copies what no reader still needs and waits
// for no one.
void SQLiteFileWriter::checkpointIfDue(sqlite3 *db)
{
   if (m_checkpointDue.load() && m_checkpointDue.exchange(false))
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Statements the connections kept on this connection are finalized with
// them; one left over makes the close wait for it.
SQLiteFileWriter::~SQLiteFileWriter()
{
   sqlite3_close_v2(m_db);
}
