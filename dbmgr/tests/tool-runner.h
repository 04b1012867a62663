// Runs the built ovdbmgr program as a child process with a generated
// configuration file, against a fresh SQLite file or a fresh database on the
// PostgreSQL server that CTest starts.
#pragma once

#include <gtest/gtest.h>
#include <ovdb.h>
#include <map>
#include <string>
#include <vector>

struct ToolResult
{
   int exitCode;
   std::string output; // standard output and standard error, in order
};

// Standard input gets the text and is then closed, so prompts meet its end.
ToolResult RunTool(const std::vector<std::string> &args, const std::string &input = "",
                   const std::map<std::string, std::string> &environment = {});

// The program on a pseudo-terminal, for questions that are asked only when
// standard input is a terminal. Output is read as it comes; hangUp closes
// the terminal as a vanished operator would (the program ignores the
// hang-up signal, as under nohup, and meets the closed terminal).
class TerminalSession
{
   int m_master = -1;
   pid_t m_pid = -1;
   std::string m_output;

 public:
   TerminalSession(const std::vector<std::string> &args, const std::map<std::string, std::string> &environment = {});
   ~TerminalSession();
   TerminalSession(const TerminalSession &) = delete;
   TerminalSession &operator=(const TerminalSession &) = delete;

   // True once the output holds the text; false when the program ended or fell silent for long without it.
   bool waitFor(const std::string &text);
   void send(const std::string &keys);
   void hangUp();
   // Exit code once the program ended (waits for it).
   int finish();
   const std::string &output() const { return m_output; }
};

// A PostgreSQL connection with the server lines of a configuration file the test did not write (the caller disconnects).
db_handle_t *ConnectWithConfig(const std::string &configFile);

std::wstring Wide(const std::string &text);
std::string TestDataFile(const std::string &name);
std::string TestModuleFolder();
// Removed when the test program ends.
std::string MakeTempFolder();
void WriteTextFile(const std::string &path, const std::string &text);

enum class Engine
{
   SQLite,
   PostgreSQL
};

// A database nobody has used yet (an empty SQLite file, or a new database on
// the PostgreSQL server) and a configuration file that names it.
class FreshDatabase
{
   Engine m_engine;
   std::string m_folder;
   std::string m_name;

 public:
   FreshDatabase(Engine engine, const std::string &extraServerLines = "");
   FreshDatabase(const FreshDatabase &) = delete;
   FreshDatabase &operator=(const FreshDatabase &) = delete;
   const std::string &config() const { return m_configFile; }
   Engine engine() const { return m_engine; }
   const char *dialect() const { return (m_engine == Engine::SQLite) ? "sqlite" : "pgsql"; }
   // The SQLite file or the PostgreSQL database name.
   const std::string &name() const { return m_name; }
   // First column of the first row, or "<none>" when there is no row / "<error>" when the query fails.
   std::string queryValue(const std::string &sql) const;
   int tableCount() const;
   // Runs one statement on a connection of its own; false when it fails.
   bool exec(const std::string &sql) const;
   // A new connection to this database (the caller disconnects).
   db_handle_t *connect() const;
   // The server's real schema from the generated creation script, as "init" builds it.
   void initRealSchema() const;
   void rewriteConfig(const std::string &serverLines);

 private:
   std::string m_configFile;
};

std::string EngineName(const testing::TestParamInfo<Engine> &info);

// A database with the server's real schema, and the program run against it.
class RealSchemaTest : public testing::TestWithParam<Engine>
{
 protected:
   FreshDatabase m_db{GetParam()};

   void SetUp() override { m_db.initRealSchema(); }
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }
   // Runs quietly with this database's configuration before the arguments.
   ToolResult run(std::vector<std::string> args, const std::string &input = "");
   void exec(const std::string &sql) { ASSERT_TRUE(m_db.exec(sql)) << sql; }
   // A row for a seeded fault: the given columns, every other required column filled (seed-rows.h).
   void seed(const std::string &table, const std::map<std::string, std::string> &values);
   static bool has(const ToolResult &result, const std::string &text) { return result.output.find(text) != std::string::npos; }
};
