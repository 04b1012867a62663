// The databases of the scale benchmark and the server runs that make them:
// a fresh installation on SQLite (with the single-table layout switched on
// in its metadata before the first start when asked), grown node by node
// through the web API of a real orvaned, and copied aside at each size
// asked for after a clean shutdown, so that every start of the benchmark
// reads a database the server itself wrote.
#pragma once

#include "orvaned-process.h"

#include <memory>
#include <string>
#include <vector>

enum class DataLayout
{
   TablePerNode,
   SingleTable
};

const char *LayoutName(DataLayout layout);

// Guards a start or a shutdown against a hang only: a start on 20,000 nodes
// took a quarter of an hour while start-up was quadratic.
constexpr int START_TIMEOUT_SECONDS = 3 * 3600;

// The files of one benchmark server: its configuration names the database
// at database, the log at log.
struct ServerFiles
{
   std::string config;
   std::string database; // the SQLite file; empty on another database
   std::string log;
};

// Writes the configuration of a server on the SQLite file at database, with
// the web API on a port the system chooses, into folder.
ServerFiles WriteServerFiles(const TestFolder &folder, const std::string &database);
// The same on any database: databaseSettings are its lines of the
// configuration's [server] section, each ending in a newline.
ServerFiles WriteServerFilesOn(const TestFolder &folder, const std::string &databaseSettings);

// The environment the bench's servers get: the build's own libraries.
Environment ServerEnvironment();

struct GrowthOptions
{
   int itemsPerNode = 5;
   int itemThreads = 4; // web API clients making the items of the nodes just made
};

// The creation time of each node, in milliseconds, in the order made.
struct Growth
{
   std::vector<double> nodeCreationMs;
};

// Where the database of that layout and number of nodes is kept; the
// largest size also has a copy from before its items were made, the base
// of the memory an item costs.
std::string SnapshotPath(const std::string &directory, DataLayout layout, int nodes);
std::string NoItemsSnapshotPath(const std::string &directory, DataLayout layout, int nodes);

// Grows a new database to each of sizes (ascending) and copies it to its
// paths in directory; false, with the reason printed, when the server does
// not come about or a creation fails.
bool GrowDatabases(DataLayout layout, const std::vector<int> &sizes, const GrowthOptions &options, const std::string &directory,
                   Growth *growth);

// Copies the SQLite file with its write-ahead log, replacing what was there.
bool CopyDatabase(const std::string &from, const std::string &to);
