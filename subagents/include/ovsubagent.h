// The contract between the agent and its subagents: shared libraries with
// the extension ".ovs" that add metrics, lists, tables and server commands
// to an agent. A subagent exports OvSubAgentRegister, which hands the agent
// the address of its one static SubagentDescriptor; the agent never frees
// it. The agent then calls init with its configuration, dispatches requests
// by metric name to the handlers of the tables below and offers every
// server command it does not handle itself to commandHandler; shutdown is
// called once before the library is unloaded.
//
// Thread-safety: handlers and the command handler are called on the
// agent's request threads, several at once, concurrently with the
// subagent's own threads; every subagent guards its shared state itself.
// The tables of the descriptor do not change after registration.
//
// The field order of every record is part of the contract: a subagent and
// the agent are built apart, so nothing may be moved or widened here.
#pragma once

#include <ovagent-subagent-host.h>
#include <ovagent.h>

#include <cstddef>
#include <cstdint>

class Config;
class OVCPMessage;
class StringList;
class Table;

// Interface version mark; an agent refuses a descriptor with another one.
#define SUBAGENT_MAGIC 0x20260923u

// Results of parameter, list and table handlers.
enum : int32_t
{
   SUBAGENT_RC_SUCCESS = 0,          // the value, list or table was produced
   SUBAGENT_RC_UNSUPPORTED = 1,      // an argument is missing, empty or malformed, or the selector is unknown
   SUBAGENT_RC_ERROR = 2,            // the object has no data yet, or the remote operation failed
   SUBAGENT_RC_NO_SUCH_INSTANCE = 3, // the instance named in the arguments is not known
};

// The agent's session with one server, as a subagent sees it. The order of
// the operations is fixed: a subagent calls them through the table of
// virtual operations of an agent built apart.
class CommSession
{
 public:
   virtual ~CommSession() = default;
   virtual uint64_t getServerId() = 0;
   // The caller keeps the message; true when it was sent.
   virtual bool sendMessage(const OVCPMessage *msg) = 0;
   // The first message with this code and request id, or null on time-out;
   // the caller deletes it.
   virtual OVCPMessage *waitForMessage(uint16_t code, uint32_t requestId, uint32_t timeoutMs) = 0;
   virtual uint32_t generateRequestId() = 0;
   // The message protocol version, for building an OVCPMessage to the server.
   virtual int getProtocolVersion() = 0;
};

// metric: the name as requested, arguments included; argument: the entry's
// own argument; value: 256 characters, written terminated.
typedef int32_t (*SubagentParameterHandler)(const wchar_t *metric, const wchar_t *argument, wchar_t *value, CommSession *session);
typedef int32_t (*SubagentListHandler)(const wchar_t *metric, const wchar_t *argument, StringList *value, CommSession *session);
// The handler adds its own columns (Table::addColumn) and rows.
typedef int32_t (*SubagentTableHandler)(const wchar_t *metric, const wchar_t *argument, Table *value, CommSession *session);
// True when the command was handled; the agent then sends the response.
typedef bool (*SubagentCommandHandler)(uint32_t command, OVCPMessage *request, OVCPMessage *response, CommSession *session);

// Data type codes of parameters and table columns.
enum : int32_t
{
   SUBAGENT_DT_INT32 = 0,
   SUBAGENT_DT_UINT32 = 1,
   SUBAGENT_DT_INT64 = 2,
   SUBAGENT_DT_UINT64 = 3,
   SUBAGENT_DT_STRING = 4,
   SUBAGENT_DT_FLOAT = 5,
};

// A single-value metric; a name ending in "(*)" takes arguments, and
// "{instance}" in the description stands for them.
struct SubagentParameter
{
   wchar_t name[256];
   SubagentParameterHandler handler;
   const wchar_t *argument; // handed unchanged to the handler
   int32_t dataType;
   wchar_t description[256];
   void *reserved;
};

struct SubagentList
{
   wchar_t name[256];
   SubagentListHandler handler;
   const wchar_t *argument;
   wchar_t description[256];
   void *reserved;
};

struct SubagentTable
{
   wchar_t name[256];
   SubagentTableHandler handler;
   const wchar_t *argument;
   wchar_t instanceColumns[512]; // the column that identifies a row
   wchar_t description[256];
   void *reserved[3];
};

struct SubagentDescriptor
{
   uint32_t magic;
   wchar_t name[64]; // upper case
   wchar_t version[32];
   bool (*init)(Config *config);
   void (*shutdown)();
   SubagentCommandHandler commandHandler;
   void *callbacks[2];
   size_t numParameters;
   SubagentParameter *parameters;
   size_t numLists;
   SubagentList *lists;
   size_t numTables;
   SubagentTable *tables;
   size_t numActions;
   void *actions;
   size_t numPushParameters;
   void *pushParameters;
   void *reserved[2];
};

// The one export of a subagent: stores its descriptor's address and returns
// true. The configuration is read in init, not here.
typedef bool (*SubagentRegisterFunction)(SubagentDescriptor **descriptor, Config *config);
#define SUBAGENT_REGISTER_EXPORT "OvSubAgentRegister"
#define DECLARE_SUBAGENT_ENTRY_POINT(descriptor)                                                \
   extern "C" __attribute__((visibility("default"))) bool OvSubAgentRegister(SubagentDescriptor **out, Config *) \
   {                                                                                            \
      *out = &(descriptor);                                                                     \
      return true;                                                                              \
   }
