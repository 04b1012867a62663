// The polled device of the durability tests (see durability-polling.h).
#include "durability-polling.h"
#include "ha-pair.h"

#include <ovjson.h>

#include <algorithm>

namespace
{
// Only SNMP is asked of the device; the other ways in stay shut, so the
// node's polls reach nothing else. The node creation flags without ICMP,
// agent, EtherNet/IP, SSH, Modbus TCP and VNC.
constexpr int ONLY_SNMP = 0x0001 | 0x0002 | 0x0040 | 0x0200 | 0x0400 | 0x0800;
// What "SNMP.DefaultCommunity" gives new nodes on a fresh installation.
constexpr const char *DEFAULT_COMMUNITY = "derode";
// Counts hundredths of a second since the agent started, so polls ten seconds apart read different
// values and a value's text can stand for its poll.
constexpr const char *UPTIME_OID = ".1.3.6.1.2.1.1.3.0";
// Under an enterprise number that the agent serves nothing of.
constexpr const char *LACKING_OID = ".1.3.6.1.4.1.57005.1.0";

// The tail shared by the queries on the uptime's rows; the caller puts its own SELECT list in
// front. Node 12 with uptime item 7 gives "FROM idata_12 WHERE item_id=7".
std::string UptimeRows(const PolledNode &node)
{
   return "FROM idata_" + std::to_string(node.nodeId) + " WHERE item_id=" + std::to_string(node.uptimeItemId);
}

// The item's id; 0 when refused.
uint32_t MakeItem(const WebEndpoint &endpoint, const std::string &token, uint32_t nodeId, const char *oid)
{
   // The interval travels as a JSON string, "10" for ten seconds. The OID goes into the body
   // unescaped, which digits and dots allow.
   WebReply item =
       WebRequest(endpoint, "POST", "/v1/objects/" + std::to_string(nodeId) + "/data-collection/configuration", token,
                  "{\"type\":\"item\",\"name\":\"" + std::string(oid) +
                      "\",\"origin\":\"snmp\",\"dataType\":\"uint32\",\"pollingScheduleType\":\"custom\",\"pollingInterval\":\"" +
                      std::to_string(POLLING_INTERVAL.count()) + "\"}");
   return (item.status == 201) ? LocatedItemId(item) : 0;
}

// "value" of the item's entry in a current-values answer; empty when none.
std::string CurrentValue(const std::string &body, uint32_t itemId)
{
   // A body that is not JSON gives null here, which the Jansson calls below accept: the loop runs
   // zero times and the result stays empty.
   json_t *document = json_loads(body.c_str(), 0, nullptr);
   std::string value;
   json_t *entry;
   size_t i;
   json_array_foreach(json_object_get(document, "values"), i, entry)
   {
      // Points into the document, or is null when the value is not a string; it has to be copied
      // before the document is released.
      const char *text = json_string_value(json_object_get(entry, "value"));
      if ((json_integer_value(json_object_get(entry, "id")) == itemId) && !json_is_true(json_object_get(entry, "noValue")) &&
          (text != nullptr))
         value = text;
   }
   json_decref(document);
   return value;
}
} // namespace

// The namespace is declared before the agent in the class, so it exists when the agent is started
// in it and outlasts the agent on destruction.
PolledDevice::PolledDevice() : m_place("ovdurable", PeerNetwork()), m_agent(m_place, {DEFAULT_COMMUNITY}) {}

std::string PolledDevice::unavailable() const
{
   if (!m_place.unavailable().empty())
      return m_place.unavailable();
   return m_agent.running() ? "" : "snmpd did not start in the namespace";
}

std::string PolledDevice::address() const
{
   char text[64];
   return m_place.farEnd().toStringA(text);
}

// All or nothing: one refused item gives zeros for all three ids, so a caller need test only one
// of them.
PolledNode MakePolledNode(const WebEndpoint &endpoint, const std::string &token, const PolledDevice &device)
{
   // The flags are sent in decimal: ONLY_SNMP comes to 3651.
   WebReply node = WebRequest(endpoint, "POST", "/v1/objects", token,
                              "{\"class\":\"Node\",\"name\":\"polled device\",\"ipAddress\":\"" + device.address() + "\",\"parentId\":" +
                                  std::to_string(CONTAINER_PARENT_ID) + ",\"creationFlags\":" + std::to_string(ONLY_SNMP) + "}");
   uint32_t nodeId = LocatedId(node);
   if (node.status != 201 || nodeId == 0)
      return PolledNode{0, 0, 0};
   uint32_t uptime = MakeItem(endpoint, token, nodeId, UPTIME_OID);
   uint32_t lacking = MakeItem(endpoint, token, nodeId, LACKING_OID);
   return (uptime != 0 && lacking != 0) ? PolledNode{nodeId, uptime, lacking} : PolledNode{0, 0, 0};
}

std::string StoredStatus(const RowReader &rows, uint32_t itemId)
{
   std::set<std::string> status = rows("SELECT status FROM items WHERE item_id=" + std::to_string(itemId));
   return status.empty() ? "" : *status.begin();
}

// A row arrives as text with a bar between its columns: "1700000000000|4200" becomes the time
// 1700000000000 ms after the epoch and the value "4200".
std::vector<StoredPoll> StoredPolls(const RowReader &rows, const PolledNode &node)
{
   std::vector<StoredPoll> polls;
   for (const std::string &row : rows("SELECT idata_timestamp,idata_value " + UptimeRows(node)))
   {
      size_t bar = row.find('|');
      polls.push_back(StoredPoll{WallClock::time_point(std::chrono::milliseconds(std::stoll(row.substr(0, bar)))), row.substr(bar + 1)});
   }
   // The reader's set is ordered as text, which would put "1000|5" before "999|4"; only this sort
   // makes the order one of time.
   std::sort(polls.begin(), polls.end(), [](const StoredPoll &a, const StoredPoll &b) { return a.collected < b.collected; });
   return polls;
}

std::optional<StoredPoll> FirstPollAfter(const RowReader &rows, const PolledNode &node, WallClock::time_point moment)
{
   for (const StoredPoll &poll : StoredPolls(rows, node))
   {
      // Strictly later: a poll collected at the moment itself is passed over.
      if (poll.collected > moment)
         return poll;
   }
   return std::nullopt;
}

void PolledValues::watch(const WebEndpoint &endpoint, const std::string &token, const PolledNode &node)
{
   WebReply reply = WebRequest(endpoint, "GET", "/v1/objects/" + std::to_string(node.nodeId) + "/data-collection/current-values", token);
   std::string value = (reply.status == 200) ? CurrentValue(reply.body, node.uptimeItemId) : "";
   // emplace leaves an existing entry alone, so a value seen on several passes keeps its earliest
   // time. A failed request or an item without a value adds nothing.
   if (!value.empty())
      m_firstSeen.emplace(value, WallClock::now());
}

std::vector<std::string> PolledValues::seenBefore(WallClock::time_point moment) const
{
   std::vector<std::string> values;
   for (const auto &[value, seen] : m_firstSeen)
   {
      if (seen < moment)
         values.push_back(value);
   }
   return values;
}

bool WaitForPolledState(const WebEndpoint &endpoint, const std::string &token, const RowReader &rows, const PolledNode &node,
                        PolledValues *seen, int timeoutSeconds)
{
   return WaitUntilTrue(
       [&]
       {
          // Comes first because it fills the map the next line tests. The statuses are read from
          // the database only once some value is old enough, and what was seen stays with the
          // caller even after a time-out.
          seen->watch(endpoint, token, node);
          return !seen->seenBefore(WritersAgeBefore(WallClock::now())).empty() &&
                 StoredStatus(rows, node.uptimeItemId) == STATUS_SUPPORTED &&
                 StoredStatus(rows, node.lackingItemId) == STATUS_NOT_SUPPORTED;
       },
       timeoutSeconds);
}

// Compares as text, so a value counts as stored only if the web API and the database write it
// alike; the missing ones keep the order of the input.
std::vector<std::string> PolledValuesNotStored(const std::vector<std::string> &values, const RowReader &rows, const PolledNode &node)
{
   std::set<std::string> stored = rows("SELECT idata_value " + UptimeRows(node));
   std::vector<std::string> missing;
   for (const std::string &value : values)
   {
      if (stored.count(value) == 0)
         missing.push_back(value);
   }
   return missing;
}
