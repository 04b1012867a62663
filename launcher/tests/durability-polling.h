// A device polled over SNMP beside a client's load, for the durability
// tests and their benchmark: snmpd in a network namespace beyond a veth
// pair, since a node's probes refuse loopback addresses and the program
// runs in a namespace of its own (own-loopback.cpp), where the machine's
// test agents are not; and a node for it with two items polled every
// POLLING_INTERVAL: the agent's uptime, and an object the agent lacks,
// which the pollers find not supported. The pollers give an item its
// status in memory, so it reaches the database only with the node's next
// save; a server taking over polls an item stored as not supported at a
// tenth of its rate. The values the old server held are watched through its
// web API, so that a check can tell which of them the database lacks.
#pragma once

#include "durability-findings.h"

#include <network-namespace.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Needs root, as namespaces do.
class PolledDevice
{
 public:
   PolledDevice();
   // Empty when the agent answers, else why it does not.
   std::string unavailable() const;
   std::string address() const;

 private:
   NetworkNamespace m_place;
   SnmpdPeer m_agent;
};

struct PolledNode
{
   uint32_t nodeId, uptimeItemId, lackingItemId;
};

constexpr std::chrono::seconds POLLING_INTERVAL{10};
// The items' status column.
constexpr const char *STATUS_SUPPORTED = "0";
constexpr const char *STATUS_NOT_SUPPORTED = "2";

// Zeros when the server refused one of them.
PolledNode MakePolledNode(const WebEndpoint &endpoint, const std::string &token, const PolledDevice &device);

// Empty when the item has no row.
std::string StoredStatus(const RowReader &rows, uint32_t itemId);

struct StoredPoll
{
   WallClock::time_point collected;
   std::string value;
};
// The uptime's stored values, oldest first.
std::vector<StoredPoll> StoredPolls(const RowReader &rows, const PolledNode &node);
// The first uptime stored with a collection time after the moment.
std::optional<StoredPoll> FirstPollAfter(const RowReader &rows, const PolledNode &node, WallClock::time_point moment);

// The uptimes as a server's memory held them, each with the moment it was
// first seen there.
class PolledValues
{
 public:
   void watch(const WebEndpoint &endpoint, const std::string &token, const PolledNode &node);
   // Those first seen before the moment.
   std::vector<std::string> seenBefore(WallClock::time_point moment) const;

 private:
   std::map<std::string, WallClock::time_point> m_firstSeen;
};

// Watches the node on the server until the database holds the statuses its
// pollers gave the items (with the node's next save, at the syncer's next
// pass) and the server held an uptime longer ago than the writers' age;
// false after the time-out, which leaves room for a slow machine and for
// the node's first configuration poll, whose probes of other ways in and
// versions time out before it finds the agent.
bool WaitForPolledState(const WebEndpoint &endpoint, const std::string &token, const RowReader &rows, const PolledNode &node,
                        PolledValues *seen, int timeoutSeconds = 180);

// Uptimes among those that have no stored row.
std::vector<std::string> PolledValuesNotStored(const std::vector<std::string> &values, const RowReader &rows, const PolledNode &node);
