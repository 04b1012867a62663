// Object tools that run on a node: the node a tool runs on for an object,
// and the table tools (SNMP tables, agent lists and agent tables) read from
// the node and returned as a table, in the background for client sessions
// and synchronously as JSON for the web API.
//
// Input values are data: one expanded into an OID must be digits and dots,
// one expanded into agent metric arguments must hold no "," or ")"; a run
// given another is refused (RCC_INVALID_ARGUMENT) before any traffic.
//
// Thread-safety: any thread; background runs go to the "MAIN" pool, each
// with its own database, agent and SNMP exchange.
#pragma once

#include <cstdint>
#include <memory>

class NetObj;
class Node;
class StringList;
class StringMap;
class Table;
typedef struct json_t json_t;

// The object itself for a node, an interface's parent node, the controller
// of an access point, the gateway node of a sensor; null for any other
// object and for a node that cannot be found.
std::shared_ptr<Node> GetParentNodeForObjectTool(const std::shared_ptr<NetObj> &object);

// Where a background run's result goes; owned by the run and destroyed
// once the result is sent, so it may hold its requester until then.
class TableToolReply
{
 public:
   virtual ~TableToolReply() = default;
   // The login name the tool's texts are expanded for.
   virtual const wchar_t *loginName() const = 0;
   // The table is null unless rcc is RCC_SUCCESS.
   virtual void send(uint32_t rcc, const Table *table) = 0;
};

// Checks the tool (RCC_DB_FAILURE, RCC_INVALID_TOOL_ID,
// RCC_INCOMPATIBLE_OPERATION, RCC_TOOL_DISABLED) and queues the run; the
// result follows through the reply. The input fields and password names
// may be null.
uint32_t ExecuteTableTool(uint32_t toolId, const std::shared_ptr<Node> &node, std::unique_ptr<TableToolReply> reply,
                          const StringMap *inputFields, const StringList *passwordFields);
// The same checks, then the run on the calling thread; on success the
// table's JSON document, which the caller releases.
uint32_t ExecuteTableToolToJSON(uint32_t toolId, const std::shared_ptr<Node> &node, json_t **table, const StringMap *inputFields,
                                const StringList *passwordFields, const wchar_t *userName);
