// The descriptor a server module fills in when the server loads it: its name
// and the entry points through which the server calls it. A module exports
// `bool OVM_Register(OVMODULE *module)`; the server hands it a zeroed
// descriptor, and the module sets `size` to sizeof(OVMODULE), its upper-case
// name and the entries it provides. A null entry is never called.
//
// The layout is a binary interface between the server and modules built
// apart from it: fixed field order, 4-byte wide characters, 8-byte pointers.
// A module built against another layout leaves another size, and the loader
// refuses it. New entries go at the end, never between existing ones.
//
// Entries are called from whichever server thread reaches the hook, often
// several at once; a module guards its own state. Types of components a
// module talks to are declared here only by name: modules get their full
// definitions from the headers of those components.
#pragma once

#include <ovcore-kernel-module-metadata.h>
#include <ovtypes.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

class AgentConnection;
class Alarm;
class ClientSession;
class Config;
class DataCollectionTarget;
class Event;
class GenericClientSession;
class InetAddress;
class MacAddress;
class MobileDeviceSession;
class NetObj;
class Node;
class OVCPMessage;
class OVSL_ServerEnv;
class OVSL_VM;
class ServerConsole;
class SNMP_PDU;
class Table;
struct CloudConnectorInterface;
struct DeviceBackupInterface;
struct OVCORE_LOG;
class PollerInfo;
struct ResponsibleUser;
struct TrafficConnectorInterface;
struct WirelessControllerBridge;
template <typename T> class StructArray;

#define MAX_MODULE_NAME 64

struct OVMODULE
{
   uint32_t size; // sizeof(OVMODULE) in the module's build
   wchar_t name[MAX_MODULE_NAME];

   bool (*pfInitialize)(Config *config); // false: the server refuses the module
   void (*pfServerStarted)();
   void (*pfShutdown)();
   void (*pfLoadObjects)();
   void *reserved1;
   // Command handlers answer -1 (not handled: ask the next module), 1 (handled,
   // the module keeps the request) or any other value (handled).
   int (*pfClientCommandHandler)(uint16_t command, OVCPMessage *request, ClientSession *session);
   int (*pfMobileDeviceCommandHandler)(uint32_t command, OVCPMessage *request, MobileDeviceSession *session);
   bool (*pfTrapHandler)(SNMP_PDU *pdu, Node *node); // true: the module took the trap
   void (*pfEventHook)(Event *event);
   void (*pfAlarmChangeHook)(uint32_t changeCode, const Alarm *alarm);
   void (*pfStatusPollHook)(Node *node, ClientSession *session, uint32_t requestId, PollerInfo *poller);
   bool (*pfConfPollHook)(Node *node, ClientSession *session, uint32_t requestId, PollerInfo *poller); // true: node changed
   void (*pfTopologyPollHook)(Node *node, ClientSession *session, uint32_t requestId, PollerInfo *poller);
   int (*pfCalculateObjectStatus)(NetObj *object);
   int (*pfGetInternalMetric)(DataCollectionTarget *target, const wchar_t *metric, wchar_t *value, size_t size);
   void *reserved2;
   int (*pfGetInternalTable)(DataCollectionTarget *target, const wchar_t *table, Table **result);
   bool (*pfNetObjInsert)(const std::shared_ptr<NetObj> &object); // true: the module indexes it
   bool (*pfNetObjDelete)(NetObj *object);                        // true: the module took it
   void (*pfPostObjectCreate)(const std::shared_ptr<NetObj> &object);
   void (*pfPostObjectLoad)(const std::shared_ptr<NetObj> &object);
   void (*pfPreObjectDelete)(NetObj *object);
   void (*pfCreateObject)(NetObj **object, int objectClass, const wchar_t *name, NetObj *parent, OVCPMessage *request);
   bool (*pfIsValidParentClass)(int childClass, int parentClass);
   bool (*pfGetObjectAttribute)(const NetObj *object, const wchar_t *attribute, wchar_t **value, bool *allocated);
   bool (*pfAcceptNewNode)(const InetAddress &address, int32_t zoneUIN, const MacAddress &macAddress);
   uint32_t (*pfValidateObjectCreation)(int objectClass, const wchar_t *name, const InetAddress &address, int32_t zoneUIN,
                                        OVCPMessage *request);
   uint32_t (*pfAdditionalLoginCheck)(uint32_t userId, OVCPMessage *request);
   void (*pfNodeManagementStatusChanged)(Node *node, bool isManaged);
   void (*pfResponsibleUsersChanged)(NetObj *object, StructArray<ResponsibleUser> *oldList, StructArray<ResponsibleUser> *newList,
                                     GenericClientSession *session);
   void (*pfClientSessionClose)(ClientSession *session);
   void (*pfOVSLServerEnvConfig)(OVSL_ServerEnv *env);
   void (*pfOVSLVMConfig)(OVSL_VM *vm);
   void (*pfOnConnectToAgent)(Node *node, AgentConnection *connection);
   bool (*pfProcessAgentCustomMessage)(OVCPMessage *message, uint32_t nodeId); // true: handled
   void (*pfHousekeeperHook)();
   bool (*pfProcessServerConsoleCommand)(const wchar_t *command, ServerConsole *console); // true: handled
   void (*pfOnAuditRecord)(const wchar_t *subsystem, bool isSuccess, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                           uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue, char valueType, const wchar_t *text);
   WirelessControllerBridge *(*pfGetWLCBridgeInterface)(const wchar_t *bridgeName);
   std::string (*pfGetAIPrompt)(); // UTF-8 text added to the AI system prompts
   DeviceBackupInterface *deviceBackupInterface;
   CloudConnectorInterface *cloudConnectorInterface;
   TrafficConnectorInterface *trafficConnectorInterface;
   const OVCORE_LOG *logs; // ends with an entry whose name is null

   void *handle;                 // set by the loader
   const OVM_METADATA *metadata; // set by the loader; null when the module exports none
};

// The layout is the interface: a change here breaks every built module.
static_assert(sizeof(OVMODULE) == 632);
static_assert(offsetof(OVMODULE, name) == 4);
static_assert(offsetof(OVMODULE, pfInitialize) == 264);
static_assert(offsetof(OVMODULE, pfClientCommandHandler) == 304);
static_assert(offsetof(OVMODULE, pfGetInternalMetric) == 376);
static_assert(offsetof(OVMODULE, pfProcessServerConsoleCommand) == 552);
static_assert(offsetof(OVMODULE, logs) == 608);
static_assert(offsetof(OVMODULE, handle) == 616);
static_assert(offsetof(OVMODULE, metadata) == 624);
static_assert(std::is_trivially_copyable_v<OVMODULE>);

typedef bool (*ModuleRegistrationFunction)(OVMODULE *module);
