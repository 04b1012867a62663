// The database manager tool: state shared by its commands and the operations
// one command file offers another. The tool is one process working on one
// connection from its main thread; nothing here is thread-safe.
#pragma once

#include <ovdb.h>
#include <ovdirs.h>
#include <ovstrlist.h>
#include <ovuuid.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Exit codes of the program.
enum DBMgrExitCode : int
{
   EXIT_DONE = 0,
   EXIT_USAGE = 1,
   EXIT_FAILED = 1, // the command failed or the operator declined it
   EXIT_CONFIG = 2,
   EXIT_DRIVER = 3,
   EXIT_CONNECT = 4,
   EXIT_SYNTAX = 5,
   EXIT_MODULE = 6,
   EXIT_DB_TYPE_UNKNOWN = 7,
   EXIT_INIT_ABORTED = 8,
   EXIT_CREATE_DB_FAILED = 9,
   EXIT_INIT_FAILED = 10
};

// Settings of the "server" section of the configuration file.
struct DatabaseSettings
{
   wchar_t driver[260] = L"";
   wchar_t driverOptions[260] = L"";
   wchar_t login[64] = L"orvane";
   wchar_t name[256] = L"orvane_db";
   wchar_t password[256] = L"";
   wchar_t passwordCommand[260] = L"";
   wchar_t schema[256] = L"";
   wchar_t server[260] = L"127.0.0.1";
   wchar_t *modules = nullptr; // entries joined by line feeds; heap text (MemFree)
   char codePage[260] = "ACP";
};

// Options of the command line.
struct DBMgrOptions
{
   wchar_t configFile[MAX_PATH] = L""; // resolved before the options may replace it
   StringList includeTables;
   StringList excludeTables;
   wchar_t fallbackSyntax[32] = L"";
   wchar_t *dbaLogin = nullptr;      // heap text (MemFree)
   wchar_t *dbaPassword = nullptr;   // heap text (MemFree)
   wchar_t *adminPassword = nullptr; // heap text (MemFree)
   bool quiet = false;
   bool pauseOnError = false;
   bool showSelectOutput = false;
   bool replaceValue = true;
   bool checkCollectedData = false;
   bool migrateCollectedDataOnly = false;
   bool skipCollectedData = false;
   bool keepDataTables = false;
   bool machineReadable = false;
   bool checkDataTablesOnly = false;
   int migrationWorkers = 4;
   int migrationTransactionSize = 4096;
};

extern DatabaseSettings g_dbSettings;
extern DBMgrOptions g_options;
extern db_driver_t *g_dbDriver;

// Command line. Returns -1 when the program goes on, else the exit code.
int ParseCommandLine(int argc, char *argv[]);
void PrintBanner();
void PrintUsage();
// Adds the tables of a log name ("alarm", "all" ...) to the list; an unknown name adds nothing.
void AddLogTables(StringList *list, const char *logName);

// Configuration file and the ways to obtain the database password. Each
// returns -1 when the program goes on, else the exit code.
int LoadConfiguration();
void RunPasswordCommand();

// Connection with the configured settings; null after printing why.
db_handle_t *ConnectToDatabase();
// Prints a query the library traced or a failed query, with password literals masked.

// Terminal input. Both treat end of input as a refusal and never wait on a closed input.
bool ReadPassword(const wchar_t *prompt, wchar_t *buffer, size_t size);
void WaitForAnyKey();
bool IsStandardInputTerminal();

// SQL script files ("-" is standard input).
bool ExecSQLBatch(const char *fileName, bool showOutput);

// Schema creation.
int InitCommand(const char *argument, bool *skipPause);
int InitDatabase(const char *scriptPath, const wchar_t *adminPassword);
const char *SelectDatabaseType(const char *driverName);
bool CreateDatabaseAndUser(const char *driverName, const wchar_t *dbName, const wchar_t *dbLogin, const wchar_t *dbPassword);
// With the SQLite driver: creates the configured file when it is missing.
// False after printing why it cannot be created.
bool CreateMissingSQLiteFile();
bool InsertStockImages();
// Base64 text of the stock image with that GUID (any case), or null.
const char *FindStockImage(const wchar_t *guid);
String GuidToString(const uuid &guid);

// Passwords. A hash is the encoded Argon2id text the server makes, at the
// costs of the server's settings in the database; false after saying why.
bool HashPassword(const wchar_t *password, std::wstring *hash);
void GenerateRandomPassword(wchar_t *buffer, size_t length);
// The built-in "system" account's random password: the text (for the caller
// to show or wipe) and its hash.
#define SYSTEM_PASSWORD_LENGTH 16
bool GenerateSystemPassword(wchar_t (&password)[SYSTEM_PASSWORD_LENGTH + 1], std::wstring *hash);

// Configuration variables.
// Each command below returns false when it failed or was declined, after saying why.
bool PrintConfigurationVariables(const wchar_t *pattern);
bool SetConfigurationVariable(const wchar_t *name, const wchar_t *value);

// Server module hooks.
bool LoadServerModules(const wchar_t *moduleList, bool quiet);
typedef bool (*ModuleTableCallback)(const wchar_t *table, void *context);
typedef bool (*ModulePrefixCallback)(const wchar_t *prefix, void *context);
typedef bool (*ModuleVersionTagCallback)(const wchar_t *module, const wchar_t *tag, void *context);
bool CheckModuleSchemas();
bool CheckModuleSchemaVersions();
bool UpgradeModuleSchemas();
bool EnumerateModuleTables(ModuleTableCallback callback, void *context);
bool EnumerateModuleSchemaPrefixes(ModulePrefixCallback callback, void *context);
bool EnumerateModuleSchemaVersionTags(ModuleVersionTagCallback callback, void *context);

// The schema version this tool is built for.
#define DB_TARGET_MAJOR 70
#define DB_TARGET_MINOR 66

// Version gate of most commands: exactly the target version and, unless
// ignoreLock, no server holding the lock. False after printing why.
bool ValidateDatabase(bool ignoreLock);
// True unless the database is in TimescaleDB format and cannot use its extension.
bool ValidateTimescaleExtension();
bool IsSchemaVersionNewer(int32_t major, int32_t minor);
// The two "format version" messages, chosen by whether the database is newer or older.
void PrintSchemaVersionMismatch(int32_t major, int32_t minor);
// var_value of a configuration variable; false when the query fails or it is absent.
bool ReadConfigValue(const wchar_t *name, String *value);

// Schema upgrades. A step row of a dispatcher: the minor it starts from, the
// version it reaches, and whether it runs outside a transaction.
struct UpgradeStep
{
   int32_t minor;
   int32_t nextMajor;
   int32_t nextMinor;
   bool (*run)();
   bool noTransaction = false;
};
// The dispatcher contract: steps run one minor at a time while the version
// stays in stepMajor (for major 70: below the target minor).
bool RunUpgradeSteps(int32_t stepMajor, const UpgradeStep *steps, size_t count);
// For tests: RunUpgradeSteps stops (false, "Upgrade stopped at version M.m")
// before it runs a step at or past this version, so a conversion can be
// checked right after its step.
void SetUpgradeStopVersion(int32_t major, int32_t minor);
void ClearUpgradeStopVersion();
typedef bool (*UpgradeDispatcher)();
struct MajorVersionUpgrade
{
   int32_t major;
   UpgradeDispatcher dispatcher;
};
struct UpgradePlan
{
   const MajorVersionUpgrade *majors;
   size_t majorCount;
   UpgradeDispatcher major70;
};
const UpgradePlan &DefaultUpgradePlan();
bool UpgradeDatabase();
bool UpgradeDatabase(const UpgradePlan &plan);
bool SetMajorSchemaVersion(int32_t nextMajor, int32_t nextMinor);
bool SetMinorSchemaVersion(int32_t nextMinor);
int32_t GetSchemaLevelForMajorVersion(int32_t major);
bool SetSchemaLevelForMajorVersion(int32_t major, int32_t level);

// Savepoints (PostgreSQL and TimescaleDB only; elsewhere nothing is sent and the id is 0).
int64_t CreateSavepoint();
void RollbackToSavepoint(int64_t id);
void ReleaseSavepoint(int64_t id);

// The statement guard of upgrade steps and other schema changes: one
// operation (an SQL text, a batch, a schema operation, a helper call, a
// version record, a read) under a savepoint of its own, rolled back to when
// the operation fails. Every kind gets its savepoint, so a failure never
// aborts the transaction for the statements after it; the kinds differ only
// in what a failure means for the step.
enum class StatementKind
{
   Guarded,  // the default: a failure stops the step unless -X is set
   Checked,  // reads, prepares, per-row executes, plain checks: the same result as Guarded
   Unguarded // the result is ignored
};
// True when the step goes on: the operation succeeded, or its failure does
// not count (-X, or an unguarded statement). A read passes its result out
// through the operation's captures; a failed read under -X leaves it null
// and the work that needed it is skipped.
bool RunUnderSavepoint(const std::function<bool()> &operation, StatementKind kind = StatementKind::Guarded);
// SQLQuery of the text, or SQLBatch of the batch (one savepoint for all its lines).
bool RunUnderSavepoint(const wchar_t *query, StatementKind kind = StatementKind::Guarded);
bool RunBatchUnderSavepoint(const wchar_t *batch, StatementKind kind = StatementKind::Guarded);

// Background upgrades registered by upgrade steps and run later.
bool IsOnlineUpgradePending();
bool RegisterOnlineUpgrade(int32_t major, int32_t minor);
void UnregisterOnlineUpgrade(int32_t major, int32_t minor);
bool RunPendingOnlineUpgrades();
// The procedures a key names; a missing key gives null.
typedef bool (*BackgroundProcedure)();
BackgroundProcedure FindBackgroundProcedure(int32_t major, int32_t minor);
// Object tables whose objects own per-object data tables, as the background procedures visit them.
extern const wchar_t *const g_dataTableOwnerTables[];
extern const size_t g_dataTableOwnerTableCount;
extern const wchar_t *const g_storageClasses[];
extern const size_t g_storageClassCount;
bool RemoveDuplicateDataRecords(const wchar_t *prefix, uint32_t id);
const wchar_t *GetStorageClassForRetention(bool known, int32_t retentionDays);

// Conversion to the TimescaleDB layout ("convert", "background-convert") and the
// rebuild of continuous aggregates made without the numeric filter.
bool ConvertToTimescale();
bool BackgroundConvert();
// Per-object tables read through the source connection into the storage-class tables of the main one, each dropped once copied.
bool ConvertDataTables(db_handle_t *source);
bool RecreateTimescaleAggregates();
// ms_to_timestamptz and timestamptz_to_ms (PostgreSQL and TimescaleDB), one statement each.
extern const wchar_t *const g_timeConversionFunctions[2];
// "CREATE VIEW <view> AS" joining <tablePrefix><class> of every storage class, the gap before each SELECT and UNION ALL.
String StorageClassUnionView(const wchar_t *view, const wchar_t *tablePrefix, const wchar_t *gap);
String HourlyAggregateDefinition(const wchar_t *storageClass);
String DailyAggregateDefinition(const wchar_t *storageClass);

// Per-object data tables.
// A table whose existence test fails sets the checker's abort flag.
void GetDataCollectionTargets(std::vector<uint32_t> *targets);
bool CreateIDataTable(db_handle_t *hdb, uint32_t id);
bool CreateTDataTable(db_handle_t *hdb, uint32_t id);
bool CreateAggregateDataTable(db_handle_t *hdb, uint32_t id, bool hourly);
bool IsDataTableExist(const wchar_t *format, uint32_t id);
void CheckDataTables();

// The consistency checker ("check" and "check-data-tables").
bool CheckDatabase();

// Lock and account commands.
bool UnlockDatabase();
bool ResetSystemAccount();
// False, with the reason shown, when the account was left as it was.
bool SetUserPassword(const wchar_t *login);
bool UnlockUser(const wchar_t *login);
bool ResetMonitoringState();
bool ClearTable(const wchar_t *table);
String ClearTableStatement(const wchar_t *table);
