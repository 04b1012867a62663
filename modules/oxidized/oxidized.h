// The device-backup provider that hands the work to an Oxidized service:
// nodes are registered by writing their Oxidized model on them, Oxidized
// reads the registered nodes from the web API route "oxidized/nodes", and
// the interface's status, start and retrieval operations call its REST API.
//
// Thread-safety: interface operations run on core threads, the route on the
// web API's request threads. The settings and the model tables are written
// once by the module's initialisation and only read afterwards; the node
// list cache and the version cache each have a mutex of their own, neither
// held across an HTTP call.
#pragma once

#include <ovversion.h>
#include <ovcore-comm-device-backup.h>

#include <jansson.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#define OXIDIZED_DEBUG_TAG L"oxidized"
#define OXIDIZED_VERSION_TEXT ORVANE_VERSION_STRING_A

#define ATTR_OXIDIZED_MODEL L"$oxidized.model"
#define ATTR_OXIDIZED_GROUP L"$oxidized.group"
#define ATTR_OXIDIZED_USER_MODEL L"oxidized.model"

class Config;
class Context;
class Node;

// The section "OXIDIZED" of the server configuration file.
struct OxidizedSettings
{
   char baseUrl[256] = "http://127.0.0.1:8888";
   char login[128] = "";
   char password[128] = "";
   char defaultModel[64] = "";
};
extern OxidizedSettings g_oxidizedSettings;

// False, with the error logged, when the section cannot be parsed or its
// base URL is not HTTP(S); registers the route otherwise.
bool OxidizedModuleInit(Config *config);

// Model resolution: the user's choice, the driver, the system description,
// the vendor, the configured default; empty when none applies.
void BuildOxidizedModelTables();
struct OxidizedModelSources
{
   std::wstring name; // of the node, for the log
   uint32_t id;
   std::wstring userModel; // "oxidized.model"
   std::wstring driverName;
   std::wstring sysDescription;
   std::wstring vendor;
};
std::string ResolveOxidizedModel(const OxidizedModelSources &node);
std::string ResolveOxidizedModel(const Node &node);

// HTTP. A path is relative to the base URL. Failures are logged and give
// null; the body of a text answer is the caller's.
json_t *OxidizedGetJson(const char *path);
bool OxidizedGetText(const char *path, std::string *body);

// The node list of "nodes.json", cached for a minute; a new reference for
// the caller, or null when Oxidized never answered.
json_t *GetOxidizedNodeList();
void InvalidateOxidizedNodeList();
json_t *FindOxidizedNode(json_t *list, const char *name);
// Asks Oxidized to read the node route again.
void TriggerOxidizedReload();

// How Oxidized knows the node: its id in decimal and its group, empty
// when none or "default".
struct OxidizedNodeIdentity
{
   std::string name;
   std::string group;
};
OxidizedNodeIdentity GetOxidizedNodeIdentity(const Node &node);
bool IsRegisteredWithOxidized(const Node &node);
// "operation/group/name", or "operation/name" without a group.
std::string OxidizedNodePath(const char *operation, const OxidizedNodeIdentity &identity);

// Oxidized's time texts as seconds since 1970; 0 when they do not parse.
time_t ParseOxidizedTime(const char *text);

// The interface operations.
DeviceBackupApiStatus OxidizedInitialize();
DeviceBackupApiStatus OxidizedRegisterDevice(Node *node);
DeviceBackupApiStatus OxidizedDeleteDevice(Node *node);
bool OxidizedIsDeviceRegistered(const Node &node);
DeviceBackupApiStatus OxidizedValidateDeviceRegistration(Node *node);
DeviceBackupApiStatus OxidizedStartJob(const Node &node);
DeviceBackupJobStatus OxidizedGetLastJobStatus(const Node &node);
DeviceConfigBackupResult OxidizedGetLatestBackup(const Node &node);
DeviceConfigBackupListResult OxidizedGetBackupList(const Node &node);
DeviceConfigBackupResult OxidizedGetBackupById(const Node &node, int64_t backupId);

extern DeviceBackupInterface g_oxidizedInterface;

// GET "oxidized/nodes": the registered nodes as Oxidized's node source.
int H_OxidizedNodes(Context *context);
