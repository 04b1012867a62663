// A server core for the fuzz targets that reach the object model: a fresh
// SQLite database made by the creation script (its tables, seed rows and
// system event templates), the data writer, and one managed node that the
// inputs come from. Made once per process, on the first call.
//
// Not thread-safe: the fuzzer's one thread calls it.
#pragma once

#include <ovinetaddr.h>

#include <memory>

class Node;

std::shared_ptr<Node> StartFuzzServer();
const InetAddress &FuzzNodeAddress();
// Runs SQL on a pooled connection; stops the run when it fails.
void ExecuteFuzzSQL(const wchar_t *sql);
// Reads and frees every queued event, and now and then empties the tables
// the inputs fill, so a long run holds its size.
void CollectFuzzOutput();
