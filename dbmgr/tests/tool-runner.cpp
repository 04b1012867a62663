// The manager's test harness: the built tool run as a child, on a pipe or a pseudo-terminal, and
// fresh SQLite files or PostgreSQL databases with their configuration files.
#include "tool-runner.h"
#include "seed-rows.h"
#include <db-test-backend.h>
#include <temp-folder.h>
#include <ovdb.h>
#include <ovstrlist.h>
#include <ovunicode.h>
#include <filesystem>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// An unset variable reads as an empty text, because building a std::string from a null pointer is
// undefined. Callers can join the result into paths without a check.
std::string Environment(const char *name)
{
   const char *value = getenv(name);
   return (value != nullptr) ? value : "";
}

// Each driver is loaded on the first connection to its engine and then kept for the life of the
// process. The enum value is the array index (SQLite 0, PostgreSQL 1), so another engine needs a
// longer array.
db_driver_t *Driver(Engine engine)
{
   static db_driver_t *drivers[2] = {nullptr, nullptr};
   int index = static_cast<int>(engine);
   if (drivers[index] == nullptr)
   {
      DBInit();
      drivers[index] = DBLoadDriver((engine == Engine::SQLite) ? L"sqlite" : L"pgsql", L"", nullptr, nullptr);
   }
   return drivers[index];
}

std::string PostgresServer()
{
   auto facts = PostgresFacts();
   return facts["ORVANE_TEST_PG_HOST"] + ":" + facts["ORVANE_TEST_PG_PORT"];
}

// For SQLite the database is a file path, and server and login stay empty. A failed connection is
// recorded as a non-fatal test failure and returned as null, so callers still have to check the
// handle before using it.
db_handle_t *Connect(Engine engine, const std::string &database)
{
   std::string server = (engine == Engine::SQLite) ? "" : PostgresServer();
   std::string login = (engine == Engine::SQLite) ? "" : PostgresFacts()["ORVANE_TEST_PG_USER"];
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *db = DBConnect(Driver(engine), Wide(server).c_str(), Wide(database).c_str(), Wide(login).c_str(), L"", nullptr, error);
   if (db == nullptr)
      ADD_FAILURE() << "cannot connect to " << database << ": " << Narrow(error);
   return db;
}

// Runs in the forked child only, so setenv leaves the test process's own environment alone. If
// execv fails, _exit ends the child with 127 without running the exit handlers and stream flushes
// it inherited from the test program.
[[noreturn]] void ExecTool(const std::vector<std::string> &args, const std::map<std::string, std::string> &environment)
{
   for (const auto &[name, value] : environment)
      setenv(name.c_str(), value.c_str(), 1);
   std::string program = Environment("OVDBMGR_PROGRAM");
   std::vector<char *> argv = {const_cast<char *>(program.c_str())};
   for (const std::string &arg : args)
      argv.push_back(const_cast<char *>(arg.c_str()));
   // execv finds the end of the arguments by this null pointer. The other pointers borrow from
   // program and args, which live until the new program replaces the process.
   argv.push_back(nullptr);
   execv(program.c_str(), argv.data());
   _exit(127);
}
} // namespace

std::wstring Wide(const std::string &text)
{
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result(wide);
   MemFree(wide);
   return result;
}

// Splits each line at its first equals sign and skips lines without one, such as section headings.
// A repeated key keeps its last value, and a missing key reads as empty through operator[].
db_handle_t *ConnectWithConfig(const std::string &configFile)
{
   std::map<std::string, std::string> settings;
   std::ifstream in(configFile);
   for (std::string line; std::getline(in, line);)
   {
      size_t equals = line.find('=');
      if (equals == std::string::npos)
         continue;
      // Strips blanks and quotes at both ends and a carriage return at the end, so ' "orvane" '
      // gives 'orvane'. A text of blanks alone becomes empty: the first erase removes it all, and
      // npos + 1 is 0 in the second.
      auto trim = [](std::string text) {
         text.erase(0, text.find_first_not_of(" \t\""));
         text.erase(text.find_last_not_of(" \t\"\r") + 1);
         return text;
      };
      settings[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
   }
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *db = DBConnect(Driver(Engine::PostgreSQL), Wide(settings["DBServer"]).c_str(), Wide(settings["DBName"]).c_str(),
                               Wide(settings["DBLogin"]).c_str(), Wide(settings["DBPassword"]).c_str(), nullptr, error);
   if (db == nullptr)
      ADD_FAILURE() << "cannot connect with " << configFile << ": " << Narrow(error);
   return db;
}

ToolResult RunTool(const std::vector<std::string> &args, const std::string &input, const std::map<std::string, std::string> &environment)
{
   int inPipe[2], outPipe[2];
   if (pipe(inPipe) != 0 || pipe(outPipe) != 0)
      return ToolResult{-1, "pipe failed"};
   pid_t pid = fork();
   if (pid == 0)
   {
      dup2(inPipe[0], STDIN_FILENO);
      dup2(outPipe[1], STDOUT_FILENO);
      dup2(outPipe[1], STDERR_FILENO);
      // If the child kept this write end, its own standard input would never reach the end, even
      // after the parent closes its copy.
      close(inPipe[1]);
      close(outPipe[0]);
      ExecTool(args, environment);
   }
   close(inPipe[0]);
   // The read loop below ends only when no process holds the write end, so the parent must give up
   // its copy before reading.
   close(outPipe[1]);
   if (!input.empty())
      (void)!write(inPipe[1], input.data(), input.size());
   close(inPipe[1]);

   ToolResult result{-1, ""};
   char buffer[4096];
   ssize_t bytes;
   while ((bytes = read(outPipe[0], buffer, sizeof(buffer))) > 0)
      result.output.append(buffer, bytes);
   close(outPipe[0]);
   int status = 0;
   waitpid(pid, &status, 0);
   // Death by a signal becomes 128 plus its number, as in a shell: a segmentation fault (11) reads
   // as 139, which a test for a non-zero exit code also catches.
   result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
   return result;
}

TerminalSession::TerminalSession(const std::vector<std::string> &args, const std::map<std::string, std::string> &environment)
{
   m_pid = forkpty(&m_master, nullptr, nullptr, nullptr);
   if (m_pid == 0)
   {
      // As under nohup: a hang-up leaves the program to meet the closed terminal itself.
      signal(SIGHUP, SIG_IGN);
      ExecTool(args, environment);
   }
}

// Hanging up comes first, so that a program still waiting for input meets the closed terminal and
// can end before it is reaped. After an explicit finish m_pid is -1 and there is no second wait.
TerminalSession::~TerminalSession()
{
   hangUp();
   if (m_pid > 0)
      finish();
}

// Searches everything gathered since the start, so a text that was already seen matches at once.
// The time limit applies to each silence, not to the whole wait.
bool TerminalSession::waitFor(const std::string &text)
{
   // A guard against a hanging program, not a timing assumption.
   const int silenceLimitMs = 30000;
   while (m_output.find(text) == std::string::npos)
   {
      struct pollfd pfd = {m_master, POLLIN, 0};
      if (m_master < 0 || poll(&pfd, 1, silenceLimitMs) <= 0)
         return false;
      char buffer[4096];
      ssize_t bytes = read(m_master, buffer, sizeof(buffer));
      // On Linux, reading the master side fails with EIO once the program has closed its terminal,
      // so an error here is the usual end of output, just like 0.
      if (bytes <= 0)
         return false;
      m_output.append(buffer, bytes);
   }
   return true;
}

void TerminalSession::send(const std::string &keys)
{
   (void)!write(m_master, keys.data(), keys.size());
}

void TerminalSession::hangUp()
{
   if (m_master >= 0)
      close(m_master);
   m_master = -1;
}

// Waits for a text the program is not expected to print, which keeps reading until the output
// ends. Without this draining, a program with much to say could block on a full terminal buffer
// and never exit.
int TerminalSession::finish()
{
   while (waitFor("\x01never\x01"))
      ;
   int status = 0;
   waitpid(m_pid, &status, 0);
   m_pid = -1;
   return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string TestDataFile(const std::string &name)
{
   return Environment("OVDBMGR_TEST_DATA") + "/" + name;
}

std::string TestModuleFolder()
{
   return Environment("OVDBMGR_TEST_MODULES");
}

std::string MakeTempFolder()
{
   return ProcessTempFolder("ovdbmgr-test");
}

void WriteTextFile(const std::string &path, const std::string &text)
{
   // The temporary stream is flushed and closed at the end of this statement, so a child started
   // next reads the whole file.
   std::ofstream(path, std::ios::binary) << text;
}

FreshDatabase::FreshDatabase(Engine engine, const std::string &extraServerLines) : m_engine(engine), m_folder(MakeTempFolder())
{
   static int s_counter = 0;
   if (engine == Engine::SQLite)
   {
      m_name = m_folder + "/orvane.db";
      WriteTextFile(m_name, "");
   }
   else
   {
      // The process number keeps parallel test programs apart and the counter separates databases
      // within one: process 4711 makes ovdbmgr_4711_1, then ovdbmgr_4711_2.
      m_name = "ovdbmgr_" + std::to_string(getpid()) + "_" + std::to_string(++s_counter);
      db_handle_t *db = Connect(engine, PostgresFacts()["ORVANE_TEST_PG_DATABASE"]);
      if (db != nullptr)
      {
         // A database of this live process's name is a leftover of a run
         // that was killed under the same process number.
         EXPECT_TRUE(DBQuery(db, Wide("DROP DATABASE IF EXISTS " + m_name).c_str()));
         EXPECT_TRUE(DBQuery(db, Wide("CREATE DATABASE " + m_name).c_str()));
         DBDisconnect(db);
      }
   }
   m_configFile = m_folder + "/orvaned.conf";
   rewriteConfig(extraServerLines);
}

void FreshDatabase::rewriteConfig(const std::string &serverLines)
{
   std::string text = "[server]\n";
   if (m_engine == Engine::SQLite)
      text += "DBDriver = sqlite\nDBName = " + m_name + "\n";
   else
      text += "DBDriver = pgsql\nDBServer = " + PostgresServer() + "\nDBName = " + m_name +
              "\nDBLogin = " + PostgresFacts()["ORVANE_TEST_PG_USER"] + "\nDBPassword = \"\"\n";
   WriteTextFile(m_configFile, text + serverLines);
}

std::string FreshDatabase::queryValue(const std::string &sql) const
{
   db_handle_t *db = Connect(m_engine, m_name);
   if (db == nullptr)
      return "<error>";
   db_result_t *result = DBSelect(db, Wide(sql).c_str());
   std::string value = "<error>";
   if (result != nullptr)
   {
      value = "<none>";
      if (DBGetNumRows(result) > 0)
      {
         wchar_t *field = DBGetField(result, 0, 0, nullptr, 0);
         value = (field != nullptr) ? Narrow(field) : "<null>";
         MemFree(field);
      }
      DBFreeResult(result);
   }
   DBDisconnect(db);
   return value;
}

bool FreshDatabase::exec(const std::string &sql) const
{
   db_handle_t *db = Connect(m_engine, m_name);
   if (db == nullptr)
      return false;
   bool success = DBQuery(db, Wide(sql).c_str());
   DBDisconnect(db);
   return success;
}

db_handle_t *FreshDatabase::connect() const
{
   return Connect(m_engine, m_name);
}

void FreshDatabase::initRealSchema() const
{
   std::string script = Environment("OVDBMGR_SCHEMA_DIR") + "/dbinit_" + dialect() + ".sql";
   ToolResult result = RunTool({"-q", "-c", m_configFile, "-p", "Admin1-Password", "init", script});
   // A failed ASSERT leaves only this function. From SetUp, GoogleTest then skips the test body,
   // but a test that calls this directly for a second database goes on.
   ASSERT_EQ(result.exitCode, 0) << result.output;
}

int FreshDatabase::tableCount() const
{
   db_handle_t *db = Connect(m_engine, m_name);
   if (db == nullptr)
      return -1;
   StringList tables;
   int count = DBGetTableList(db, &tables) ? tables.size() : -1;
   DBDisconnect(db);
   return count;
}

std::string EngineName(const testing::TestParamInfo<Engine> &info)
{
   return (info.param == Engine::SQLite) ? "SQLite" : "PostgreSQL";
}

ToolResult RealSchemaTest::run(std::vector<std::string> args, const std::string &input)
{
   args.insert(args.begin(), {"-q", "-c", m_db.config()});
   return RunTool(args, input);
}

void RealSchemaTest::seed(const std::string &table, const std::map<std::string, std::string> &values)
{
   db_handle_t *db = m_db.connect();
   ASSERT_NE(db, nullptr);
   bool inserted = InsertSeedRow(db, postgres(), table, values);
   // The connection is closed before the check, because a failed ASSERT returns at once and would
   // leave it open.
   DBDisconnect(db);
   ASSERT_TRUE(inserted) << table;
}
