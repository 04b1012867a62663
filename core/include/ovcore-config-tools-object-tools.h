// The object tool registry: the stored definitions of the operators'
// context-menu commands on objects (tables object_tools, object_tools_acl,
// object_tools_table_columns, input_fields under 'T' and localized_strings
// under "object_tool"), read and written directly at each call, in their
// message and JSON forms, with the object filter that decides which tools
// an object offers. Who may use a tool is CheckObjectToolAccess
// (ovcore-config-tools-server-commands.h); table tools run in the node
// layer (ovcore-nodes-object-tools.h).
//
// Thread-safety: any thread; each call takes its own pooled connection.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <functional>
#include <memory>

class NetObj;
class OVCPMessage;
class StringList;
typedef struct json_t json_t;

#define OBJECT_TOOL_ACTION          1
#define OBJECT_TOOL_SNMP_TABLE      2
#define OBJECT_TOOL_AGENT_LIST      3
#define OBJECT_TOOL_URL             4
#define OBJECT_TOOL_COMMAND         5
#define OBJECT_TOOL_SERVER_COMMAND  6
#define OBJECT_TOOL_FILE_DOWNLOAD   7
#define OBJECT_TOOL_SERVER_SCRIPT   8
#define OBJECT_TOOL_AGENT_TABLE     9
#define OBJECT_TOOL_SSH_COMMAND     10

#define OBJECT_TOOL_ASK_CONFIRMATION          0x001
#define OBJECT_TOOL_GENERATES_OUTPUT          0x002
#define OBJECT_TOOL_DISABLED                  0x004
#define OBJECT_TOOL_SHOW_IN_COMMANDS          0x008
#define OBJECT_TOOL_SNMP_INDEXED_BY_VALUE     0x010
#define OBJECT_TOOL_RUN_IN_CONTAINER_CONTEXT  0x020
#define OBJECT_TOOL_SUPPRESS_SUCCESS_MESSAGE  0x040
#define OBJECT_TOOL_SETUP_TCP_TUNNEL          0x080
#define OBJECT_TOOL_TUNNEL_TO_REMOTE_HOST     0x100

// Column formats of table tools, which clients read as the column's type.
#define OBJECT_TOOL_FORMAT_TEXT       0
#define OBJECT_TOOL_FORMAT_INTEGER    1
#define OBJECT_TOOL_FORMAT_FLOAT      2
#define OBJECT_TOOL_FORMAT_IP_ADDRESS 3
#define OBJECT_TOOL_FORMAT_MAC        4
#define OBJECT_TOOL_FORMAT_INTERFACE  5

// Told after each stored change (create, update, status change: 9; delete:
// 15) with the tool id; set once by the layer that reaches the sessions.
void SetObjectToolChangeObserver(std::function<void(uint32_t code, uint32_t toolId)> observer);

// Whether the tool exists and is an SNMP table, agent list or agent table.
bool IsTableTool(uint32_t toolId);
// The type, a copy of the tool data (null for NULL; the caller frees it)
// and the flags; nothing written on failure.
uint32_t GetObjectToolType(uint32_t toolId, int32_t *type, wchar_t **data, uint32_t *flags);
// Appends the names of the tool's password input fields.
uint32_t GetObjectToolPasswordFields(uint32_t toolId, StringList *names);
// The tools the user may use (all with full access) from VID_LIST_BASE,
// 10000 fields each, their count in VID_NUM_TOOLS, their texts translated
// into the language where a translation exists.
uint32_t GetObjectToolsIntoMessage(OVCPMessage *reply, uint32_t userId, bool fullAccess, const wchar_t *language);
// One tool's definition with its access list, columns, input fields and
// translations; on failure the reply is left without fields.
uint32_t GetObjectToolDetailsIntoMessage(uint32_t toolId, OVCPMessage *reply);
// Creates or replaces the tool VID_TOOL_ID, keeping the GUID of one that exists.
uint32_t UpdateObjectToolFromMessage(const OVCPMessage &request);
// RCC_INVALID_TOOL_ID, with nothing changed and no client told, for a tool
// that does not exist.
uint32_t DeleteObjectToolFromDB(uint32_t toolId);
uint32_t ChangeObjectToolStatus(uint32_t toolId, bool enable);

// JSON forms. The type name of a code ("unknown" outside 1 to 10) and back
// (-1 for no type name).
const char *ObjectToolTypeName(int32_t type);
int32_t ObjectToolTypeFromName(const char *name);
// The tools the user may use, optionally of the comma-separated type names
// and offered on the object (0: none); null when the database cannot be read.
json_t *GetObjectToolsIntoJSON(uint32_t userId, bool fullAccess, const char *types, uint32_t objectId);
// One tool; JSON null when the user may not use it, null when it does not
// exist or cannot be read. Full access adds translations, access list and
// columns.
json_t *GetObjectToolIntoJSON(uint32_t toolId, uint32_t userId, bool fullAccess);
uint32_t CreateObjectToolFromJson(const json_t *document, uint32_t *toolId);
uint32_t UpdateObjectToolFromJson(uint32_t toolId, const json_t *document);
// The applicable classes a tool of the type stores for the given bits.
uint32_t NormalizeApplicableClasses(int32_t type, uint32_t classes);

// What an object filter reads of a node.
struct ObjectToolNodeFacts
{
   uint64_t capabilities = 0;
   String snmpObjectId; // as SNMP_ObjectId::toString writes it
   String platformName;
};
// Set once by the node layer: false when the object is no node.
void SetObjectToolNodeFactsReader(std::function<bool(const NetObj &node, ObjectToolNodeFacts *facts)> reader);
// Whether the filter document admits the object; a document that does not
// parse or asks for nothing admits every object.
bool IsToolFilterApplicable(const char *filter, const std::shared_ptr<NetObj> &object);
