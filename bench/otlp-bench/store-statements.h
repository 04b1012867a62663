// The OTLP benchmark's own statements on the server's database, SQLite or
// PostgreSQL, outside the server: it makes the rows the server loads and
// reads what the writers stored, so the reads cost the server nothing but
// the database's share. Parameters are 64-bit integers written $1, $2, ...
// on both engines. One connection for each call: the reads are few, and no
// snapshot stays open to hold back SQLite's checkpoints.
#pragma once

#include "bench-server-database.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct StoreLocation
{
   ServerDatabase database;
   std::string sqliteFile;
};

// A statement and its parameters.
using StoreStatement = std::pair<std::string, std::vector<int64_t>>;

// Statements in one transaction; false when one fails (reported).
bool RunStatements(const StoreLocation &store, const std::vector<StoreStatement> &statements);
// The first column of the first row as a number, -1 when the query fails.
long long QueryNumber(const StoreLocation &store, const std::string &query, const std::vector<int64_t> &parameters = {});
// The first column of every row as text.
std::vector<std::string> QueryTexts(const StoreLocation &store, const std::string &query);
