// What a fault cost a server's writes, found the same way by the durability
// tests and their benchmark: the creations answered 201 that the database or
// the serving server's memory lacks, ids that come back for new objects, the
// values answered 204 that are not stored, and the push item and waits that
// set the scene. Each finding is a list, so a run can say how much was lost.
#pragma once

#include "write-load.h"

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Rows of a query on the server's database, each its columns joined by "|".
using RowReader = std::function<std::set<std::string>(const std::string &query)>;

// The bound the tests give the writers' transactions (the setting is in
// milliseconds), and the room left for a machine four times slower than an
// idle one.
constexpr const char *WRITER_AGE_SETTING = "DBWriter.MaxTransactionAge";
constexpr std::chrono::milliseconds WRITER_AGE{1000};
constexpr std::chrono::seconds SLOW_MACHINE_ROOM{3};
// Creations made after a fault to see whether an old id comes back.
constexpr int CREATIONS_AFTER_FAULT = 20;

// A collector with one push item of 64-bit integers, made over the web API;
// zeros when refused.
PushItem MakePushItem(const WebEndpoint &endpoint, const std::string &token);

// A push item made on the object and deleted again, each answered as done;
// its id, 0 when either was refused.
uint32_t MakeDeletedItem(const WebEndpoint &endpoint, const std::string &token, uint32_t objectId);
// The rows of the deleted item that are still stored, "items" naming its
// row: empty when it is gone.
std::set<std::string> DeletedItemRows(const RowReader &rows, uint32_t itemId);

// Waits until the load had enough creations and pushes acknowledged, the
// pushes longer ago than the writers' age and the room; false after the
// time-out.
bool WaitForSettledLoad(const WriteLoad &load, int timeoutSeconds = 60);
// Waits until at least count creations sent after the moment have an answer
// or gave up waiting for one.
bool WaitForCreationAnswers(const WriteLoad &load, WallClock::time_point sentAfter, size_t count, int timeoutSeconds = 90);
size_t CreationAnswersSentAfter(const std::vector<WriteAnswer> &answers, WallClock::time_point moment);

// The moment before which a value answered 204 must be stored.
WallClock::time_point WritersAgeBefore(WallClock::time_point moment);

std::vector<uint32_t> CreationsNotStored(const std::map<uint32_t, std::string> &acknowledged, const RowReader &rows);
std::vector<uint32_t> CreationsNotServed(const std::map<uint32_t, std::string> &acknowledged, const WebEndpoint &endpoint,
                                         const std::string &token);
std::vector<int64_t> ValuesNotStored(const std::vector<int64_t> &acknowledged, const RowReader &rows, const PushItem &item);

struct NewIds
{
   std::vector<uint32_t> reused; // ids acknowledged before, handed out again
   int refused = 0;              // creations not answered 201
};

// Waits until the server whose log the reader gives answers a creation 201
// on the address, its web API port read back from that log; the id, 0 when
// none came within the time-out.
uint32_t WaitForFirstCreation(const std::function<std::string()> &log, const std::string &address, const std::string &password,
                              int timeoutSeconds = 120);
// Makes CREATIONS_AFTER_FAULT containers on the serving server.
NewIds CreateAfterFault(const std::map<uint32_t, std::string> &acknowledged, const WebEndpoint &endpoint, const std::string &token);
