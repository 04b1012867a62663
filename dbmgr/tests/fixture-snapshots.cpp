// Snapshots of test databases: SQLite files copied into the cache folder and
// renamed into place, PostgreSQL databases made from the test's database as
// a template and copied back the same way.
#include "fixture-snapshots.h"
#include <db-test-backend.h>
#include <ovlibcrypto.h>
#include <ovtext.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unistd.h>

namespace
{
const std::string &CacheFolder()
{
   static const std::string folder = [] {
      const char *shared = getenv("OVDBMGR_FIXTURE_CACHE");
      if ((shared == nullptr) || (*shared == 0))
         return MakeTempFolder();
      std::filesystem::create_directories(shared);
      return std::string(shared);
   }();
   return folder;
}

std::string SQLiteSnapshotFile(const std::string &key)
{
   return CacheFolder() + "/" + key + ".db";
}

// PostgreSQL keeps 63 characters of a name; 40 digits of the key are plenty.
std::string PostgresSnapshotDatabase(const std::string &key)
{
   return "ovsnap_" + key.substr(0, 40);
}

bool RunOnServer(const std::string &statement)
{
   db_handle_t *server = ConnectTestDatabase(Backend::PostgreSQL);
   if (server == nullptr)
      return false;
   bool success = DBQuery(server, Wide(statement).c_str());
   DBDisconnect(server);
   return success;
}

bool CopySQLiteFile(const std::string &from, const std::string &to)
{
   std::error_code error;
   return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

bool SaveSQLiteSnapshot(const std::string &file, const std::string &key)
{
   // The log is written back into the file when its last connection closes;
   // a log still there holds commits the file lacks.
   if (std::filesystem::exists(file + "-wal"))
      return false;
   static int s_counter = 0;
   std::string part = SQLiteSnapshotFile(key) + ".part-" + std::to_string(getpid()) + "-" + std::to_string(++s_counter);
   std::error_code renameError, removeError;
   bool copied = CopySQLiteFile(file, part);
   if (copied)
      std::filesystem::rename(part, SQLiteSnapshotFile(key), renameError);
   std::filesystem::remove(part, removeError); // gone already once renamed
   return copied && !renameError;
}
} // namespace

std::string SnapshotKey(const std::string &previous, const std::string &stage)
{
   // The first stage's key takes the cache folder in: PostgreSQL snapshots
   // of a run with another folder, on the same server, must not serve.
   std::string text = (previous.empty() ? "folder " + CacheFolder() : previous) + '\0' + stage;
   unsigned char digest[EVP_MAX_MD_SIZE];
   unsigned int size = 0;
   LibCrypto().EVP_Digest(text.data(), text.size(), digest, &size, LibCrypto().EVP_sha256(), nullptr);
   char hex[EVP_MAX_MD_SIZE * 2 + 1];
   std::string key = BinToStrA(digest, size, hex);
   // Lower case, as PostgreSQL folds the names it is given.
   std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
   return key;
}

bool HasSnapshot(Engine engine, const std::string &key)
{
   if (engine == Engine::SQLite)
      return std::filesystem::exists(SQLiteSnapshotFile(key));
   db_handle_t *server = ConnectTestDatabase(Backend::PostgreSQL);
   if (server == nullptr)
      return false;
   bool found = SelectCount(server, Wide("SELECT count(*) FROM pg_database WHERE datname='" + PostgresSnapshotDatabase(key) + "'").c_str()) == 1;
   DBDisconnect(server);
   return found;
}

bool RestoreSnapshot(const FreshDatabase &db, const std::string &key)
{
   if (db.engine() == Engine::SQLite)
   {
      // A log left beside the file would be replayed onto the copy.
      std::error_code error;
      std::filesystem::remove(db.name() + "-wal", error);
      std::filesystem::remove(db.name() + "-shm", error);
      if (key.empty())
      {
         WriteTextFile(db.name(), "");
         return true;
      }
      return CopySQLiteFile(SQLiteSnapshotFile(key), db.name());
   }
   if (!RunOnServer("DROP DATABASE " + db.name()))
      return false;
   if (key.empty())
      return RunOnServer("CREATE DATABASE " + db.name());
   if (RunOnServer("CREATE DATABASE " + db.name() + " TEMPLATE " + PostgresSnapshotDatabase(key)))
      return true;
   // The test that owns the database still finds it, empty.
   RunOnServer("CREATE DATABASE " + db.name());
   return false;
}

bool SaveSnapshot(const FreshDatabase &db, const std::string &key)
{
   if (HasSnapshot(db.engine(), key))
      return true;
   if (db.engine() == Engine::SQLite)
      return SaveSQLiteSnapshot(db.name(), key);
   // The new database's catalog row, and with it the name, appears only when the copy is whole.
   return RunOnServer("CREATE DATABASE " + PostgresSnapshotDatabase(key) + " TEMPLATE " + db.name());
}
