// The well-known ports of each protocol tag and zone: stored lists for
// clients, and the cache the probes and discovery look ports up in.
#include "ovcore-nodes-credentials.h"
#include "ovcore-nodes.h"
#include "zone-list-store.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtext.h>

#include <cwchar>

// In the order of "ORDER BY zone,id"; a replace appends its zone's entries.
static std::vector<WellKnownPort> s_wellKnownPorts;
// Held for each access to s_wellKnownPorts, whether loading, looking up or replacing.
static Mutex s_wellKnownPortsLock;

// The tag has to fit in entry.tag with its terminator, since wcslcpy cuts a longer one and the
// lookups compare whole tags.
static WellKnownPort MakeWellKnownPort(const wchar_t *tag, int32_t zoneUIN, int32_t id, uint16_t port)
{
   WellKnownPort entry;
   wcslcpy(entry.tag, tag, countof(entry.tag));
   entry.zone = zoneUIN;
   entry.id = id;
   entry.port = port;
   return entry;
}

// Rows are gathered in a local list first. A failed read therefore leaves the cache as it was, and
// lookups wait only for the final move, not for the database.
void LoadWellKnownPorts()
{
   std::vector<WellKnownPort> ports;
   bool success =
       ReadZoneListRows(L"SELECT tag,zone,id,port FROM well_known_ports ORDER BY zone,id", nullptr,
                        [&ports](db_result_t *result, int row)
                        {
                           wchar_t tag[16];
                           DBGetField(result, row, 0, tag, countof(tag));
                           ports.push_back(MakeWellKnownPort(tag, DBGetFieldInt32(result, row, 1), DBGetFieldInt32(result, row, 2),
                                                             static_cast<uint16_t>(DBGetFieldUInt32(result, row, 3))));
                        });
   if (!success)
      return;
   LockGuard lock(s_wellKnownPortsLock);
   s_wellKnownPorts = std::move(ports);
}

// The fallback of GetWellKnownPorts. A tag that is not in the table gives an empty list, so
// callers must be ready for no port at all.
static std::vector<uint16_t> DefaultPorts(const wchar_t *tag)
{
   static const struct
   {
      const wchar_t *tag;
      uint16_t port;
   } defaults[] = {{L"agent", 4700}, {L"snmp", 161}, {L"ssh", 22}, {L"vnc", 5900}};
   for (const auto &d : defaults)
      if (wcscmp(d.tag, tag) == 0)
         return {d.port};
   return {};
}

// Zone -1 collects the tag's ports from every zone, so the same port can occur more than once in
// the result; any other value selects that zone alone.
std::vector<uint16_t> GetWellKnownPorts(const wchar_t *tag, int32_t zoneUIN)
{
   std::vector<uint16_t> ports;
   {
      LockGuard lock(s_wellKnownPortsLock);
      for (const WellKnownPort &entry : s_wellKnownPorts)
         if ((wcscmp(entry.tag, tag) == 0) && ((zoneUIN == -1) || (entry.zone == zoneUIN)))
            ports.push_back(entry.port);
   }
   // Defaults replace an empty result and are never added to a stored one: a zone with 2222 stored
   // for "ssh" gives just 2222, and one with nothing stored gives 22.
   return ports.empty() ? DefaultPorts(tag) : ports;
}

// The binder keeps the pointer and not the text, so the tag must stay valid until the statement
// has been run.
static StatementBinder BindTag(const wchar_t *tag)
{
   return [tag](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_VARCHAR, tag, DB_BIND_STATIC); };
}

// Tag first, then zone, is the order of the question marks in both the one-zone SELECT and the
// DELETE; a change to either statement must keep to it.
static StatementBinder BindTagAndZone(const wchar_t *tag, int32_t zoneUIN)
{
   return [tag, zoneUIN](db_statement_t *statement)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, tag, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, zoneUIN);
   };
}

// Answers from the table and not from the cache, without defaults, so a client sees only what is
// stored. Here zone -1 means just the rows of zone -1, unlike in GetWellKnownPorts.
void GetWellKnownPortList(const wchar_t *tag, int32_t zoneUIN, OVCPMessage *reply)
{
   ReplyZoneList(reply, VID_WELL_KNOWN_PORT_COUNT, L"SELECT port FROM well_known_ports WHERE tag=? AND zone=? ORDER BY id ASC",
                 BindTagAndZone(tag, zoneUIN),
                 [&](db_result_t *result, int row, uint32_t index)
                 { reply->setField(VID_LIST_BASE + index, static_cast<int16_t>(DBGetFieldInt32(result, row, 0))); });
}

void GetFullWellKnownPortList(const wchar_t *tag, uint32_t userId, OVCPMessage *reply)
{
   ReplyAllZonesList(reply, VID_WELL_KNOWN_PORT_COUNT, L"SELECT zone,port FROM well_known_ports WHERE tag=? ORDER BY zone,id", BindTag(tag),
                     0, userId,
                     [&](db_result_t *result, int row, int32_t zoneUIN, uint32_t index)
                     {
                        // Ten fields are set aside for each entry: the third one has its port at
                        // VID_LIST_BASE + 20 and its zone at + 21. A port above 32767 travels as a
                        // negative 16-bit number, 50000 as -15536, and reads back correctly as
                        // unsigned.
                        uint32_t fieldId = VID_LIST_BASE + 10 * index;
                        reply->setField(fieldId, static_cast<int16_t>(DBGetFieldInt32(result, row, 1)));
                        reply->setField(fieldId + 1, zoneUIN);
                     });
}

// Erasing and adding happen under one lock. Otherwise a lookup in between would find the zone
// empty and answer with the default port.
static void ReplaceCachedPorts(const wchar_t *tag, int32_t zoneUIN, const std::vector<WellKnownPort> &ports)
{
   LockGuard lock(s_wellKnownPortsLock);
   std::erase_if(s_wellKnownPorts, [&](const WellKnownPort &entry) { return (entry.zone == zoneUIN) && (wcscmp(entry.tag, tag) == 0); });
   s_wellKnownPorts.insert(s_wellKnownPorts.end(), ports.begin(), ports.end());
}

uint32_t UpdateWellKnownPortList(const OVCPMessage &request, const wchar_t *tag, int32_t zoneUIN)
{
   std::vector<WellKnownPort> ports;
   int count = ReadListCount(request, VID_WELL_KNOWN_PORT_COUNT);
   // Positions start at 1 and become the stored ids, while the fields start at VID_LIST_BASE
   // itself, so position 1 reads offset 0.
   for (int position = 1; position <= count; position++)
      ports.push_back(MakeWellKnownPort(tag, zoneUIN, position, request.getFieldAsUInt16(VID_LIST_BASE + position - 1)));
   // The lambdas refer to the local port list and the parameters, so this description may be used
   // only until the function returns. The same list feeds the inserts and the cache, which keeps
   // the two alike.
   ZoneListReplace replace{L"DELETE FROM well_known_ports WHERE tag=? AND zone=?",
                           BindTagAndZone(tag, zoneUIN),
                           L"INSERT INTO well_known_ports (id,port,zone,tag) VALUES(?,?,?,?)",
                           count,
                           [&](db_statement_t *statement, int position)
                           {
                              DBBind(statement, 1, DB_SQLTYPE_INTEGER, position);
                              // Widened from an unsigned value, so 50000 is stored as 50000 and
                              // not as a negative number.
                              DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(ports[position - 1].port));
                              DBBind(statement, 3, DB_SQLTYPE_INTEGER, zoneUIN);
                              DBBind(statement, 4, DB_SQLTYPE_VARCHAR, tag, DB_BIND_STATIC);
                              return true;
                           },
                           zoneUIN,
                           NOTIFY_PORTS_CONFIG_CHANGED,
                           [&]() { ReplaceCachedPorts(tag, zoneUIN, ports); }};
   return ReplaceZoneList(replace);
}
