// The object tool registry: the stored definitions of the operators'
// context-menu commands on objects (tables object_tools, object_tools_acl
// and, for their input fields, input_fields under 'T'), read and written
// directly at each call. Who may use a tool is CheckObjectToolAccess
// (ovcore-config-tools-server-commands.h).
//
// Not stored yet: table-tool columns and translations; a tool's SNMP table
// or agent list therefore cannot run, and lists show the stored texts.
// Clients are told of changes by the caller, which lies above this layer.
//
// Thread-safety: any thread; each call takes its own pooled connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class NetObj;
class OVCPMessage;
class StringList;
class StringMap;
class Table;

#define OBJECT_TOOL_ACTION          1
#define OBJECT_TOOL_SNMP_TABLE      2
#define OBJECT_TOOL_AGENT_LIST      3
#define OBJECT_TOOL_URL             4
#define OBJECT_TOOL_SERVER_COMMAND  6
#define OBJECT_TOOL_AGENT_TABLE     9
#define OBJECT_TOOL_SSH_COMMAND     10

#define OBJECT_TOOL_DISABLED        0x004

// Whether the tool exists and is an SNMP table, agent list or agent table.
bool IsTableTool(uint32_t toolId);
// Appends the names of the tool's password input fields.
uint32_t GetObjectToolPasswordFields(uint32_t toolId, StringList *names);
// The tools the user may use (all with full access) from VID_LIST_BASE,
// 10000 fields each, their count in VID_NUM_TOOLS. The language chooses
// translations once they are stored.
uint32_t GetObjectToolsIntoMessage(OVCPMessage *reply, uint32_t userId, bool fullAccess, const wchar_t *language);
// One tool's definition with its access list and input fields; on failure
// the reply is left without fields.
uint32_t GetObjectToolDetailsIntoMessage(uint32_t toolId, OVCPMessage *reply);
// Creates or replaces the tool VID_TOOL_ID, keeping the GUID of one that exists.
uint32_t UpdateObjectToolFromMessage(const OVCPMessage &request);
// Deleting a tool that does not exist succeeds.
uint32_t DeleteObjectToolFromDB(uint32_t toolId);
uint32_t ChangeObjectToolStatus(uint32_t toolId, bool enable);

// Where a table tool run reads its node's agent, runs and sends the result;
// the caller, which reaches nodes, pools and sessions, provides it.
class TableToolTarget
{
 public:
   virtual ~TableToolTarget() = default;
   // Runs the collection on a pool thread.
   virtual void startInBackground(std::function<void()> run) = 0;
   // The object and user the tool's texts are expanded for.
   virtual std::shared_ptr<NetObj> object() const = 0;
   virtual const wchar_t *loginName() const = 0;
   // A result code; the table is the caller's on success.
   virtual uint32_t readAgentTable(const wchar_t *name, Table **table) = 0;
   // The run's end: the table (null unless rcc is RCC_SUCCESS) with its code.
   virtual void sendResult(uint32_t rcc, const Table *table) = 0;
};

// Checks the tool and starts the run through the target; the run ends at
// the target's sendResult. The input fields and password names may be null.
uint32_t ExecuteTableTool(uint32_t toolId, std::unique_ptr<TableToolTarget> target, const StringMap *inputFields,
                          const StringList *passwordFields);
