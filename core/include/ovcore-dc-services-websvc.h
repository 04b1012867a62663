// Web service definitions: how to reach a web service (URL, method, body,
// credentials, headers) that data collection reads through an agent. The
// URL and the header values may hold macros and the positional arguments
// %1 to %99 that a metric name gives.
//
// The registry is loaded from tables websvc_definitions and websvc_headers
// at activation; the password is stored encrypted under the definition's
// GUID and held in the clear in memory only: the message, JSON and export
// forms say only whether there is one ("passwordSet"), and a change or an
// import that brings none keeps the stored one.
//
// Ad hoc requests go through a node's agent, which the agent link above
// this folder sends: it registers itself with SetWebServiceRequestSender.
//
// Thread-safety: any thread; definitions are immutable once registered and
// handed out as shared references (a change replaces the definition).
#pragma once

#include <ovsrv-web-service.h>
#include <ovstrmap.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct json_t json_t;
class AgentConnection;
class AgentConnectionEx;
class ConfigEntry;
class DataCollectionTarget;
class NetObj;
class OVCPMessage;
class ImportContext;
class StringList;

// Flag bits of a definition.
#define WS_VERIFY_CERTIFICATE 0x0001u
#define WS_VERIFY_HOST 0x0002u
#define WS_FORCE_PLAIN_TEXT_PARSER 0x0004u
#define WS_FOLLOW_LOCATION 0x0008u

// The outcome of one ad hoc request. success: the agent performed the
// request, whatever HTTP status the service gave.
struct WebServiceResponseData
{
   bool success = false;
   uint32_t agentErrorCode = 0;
   uint32_t httpResponseCode = 0;
   String errorMessage; // at most 255 characters
   String document;     // empty when there is none
   String redirectUrl;
   bool hasRedirectUrl = false;
};

struct WebServiceDefinition
{
   WebServiceDefinition() = default;
   // From a client's request: VID_WEBSVC_ID 0 takes a new id, a missing or
   // null VID_GUID a new GUID; a method above 4 or an authentication type
   // above 6 becomes 0.
   explicit WebServiceDefinition(const OVCPMessage &msg);
   // From a configuration document's entry or JSON record, keeping id (0: a
   // new one); a missing GUID becomes a new one, numbers may come as texts
   // in any base, a method above 4 or an authentication type above 6 is 0.
   WebServiceDefinition(const ConfigEntry &config, uint32_t id);
   WebServiceDefinition(json_t *json, uint32_t id);
   // One record: every field but the password, which VID_PASSWORD_IS_SET
   // stands for; the headers from VID_LIST_BASE_2.
   void fillMessage(OVCPMessage *msg) const;
   // Every field but the password, which "passwordSet" stands for; the
   // headers as an array of {"name", "value"}.
   json_t *toJson() const;
   // Appends toJson() to the configuration export's array.
   void createExportRecord(json_t *array) const;

   // The values (a StringMap * result of one path) or the list (a
   // StringList * result) the agent reads from the document at path, the
   // URL, body and headers expanded for the target with the arguments:
   // ERR_SUCCESS, ERR_UNKNOWN_METRIC when the document lacks the path, or
   // the agent's code. For PARAMETERS the result is a 256-character buffer.
   uint32_t query(DataCollectionTarget *target, WebServiceRequestType type, const wchar_t *path, const StringList &arguments,
                  AgentConnection *connection, void *result) const;
   // The whole document, fetched with the definition's own method and body
   // for the target, never from the agent's cache.
   WebServiceResponseData retrieveDocument(DataCollectionTarget *target, const StringList &arguments, AgentConnectionEx *connection) const;

   // Through the node's agent: the URL and headers with the parameters as
   // %1 to %99, a content type replacing the "Content-Type" header, body
   // and content type null for none. With acceptCached the agent may answer
   // from its cache for the retention time. Without an agent connection the
   // record is not successful with agent error 901, "No connection with
   // agent".
   WebServiceResponseData makeCustomRequest(const std::shared_ptr<NetObj> &node, HttpRequestMethod method, const StringList &parameters,
                                            const wchar_t *body, const wchar_t *contentType, bool acceptCached) const;

   uint32_t id = 0;
   uuid guid;
   String name;
   String description;
   String url;
   HttpRequestMethod httpRequestMethod = HttpRequestMethod::GET;
   String requestData;
   WebServiceAuthType authType = WebServiceAuthType::NONE;
   String login;
   String password;
   // False for a change that brought no password: the stored one stays.
   bool passwordGiven = true;
   uint32_t cacheRetentionTime = 0; // milliseconds
   uint32_t requestTimeout = 0;     // milliseconds
   StringMap headers;
   uint32_t flags = 0;
};

typedef WebServiceResponseData (*WebServiceRequestSender)(const WebServiceDefinition &definition, const std::shared_ptr<NetObj> &node,
                                                          HttpRequestMethod method, const StringList &parameters, const wchar_t *body,
                                                          const wchar_t *contentType, bool acceptCached);
// Set once, while the core library loads.
void SetWebServiceRequestSender(WebServiceRequestSender sender);
// Not successful, agent error 901, "No connection with agent".
WebServiceResponseData NoAgentConnectionResponse();

// Replaces a definition of the same name (letter case ignored) in memory
// only.
void RegisterWebServiceDefinition(const std::shared_ptr<WebServiceDefinition> &definition);
// Empty when there is none of that name (letter case ignored), id or GUID.
std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(const wchar_t *name);
std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(uint32_t id);
std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(const uuid &guid);
// A copy of the registry taken under its lock.
std::vector<std::shared_ptr<WebServiceDefinition>> GetWebServiceDefinitions();
// A new array of every definition's toJson(); one definition's, or null.
json_t *GetWebServiceDefinitionsAsJson();
json_t *GetWebServiceDefinitionAsJson(uint32_t id);
// Stores the definition with its headers in one transaction, then replaces
// the one of its id in the registry or adds it: RCC_SUCCESS or
// RCC_DB_FAILURE (the registry unchanged; so too for a definition without
// an identifier, which the database refused). Without passwordGiven the
// stored definition's password is kept.
uint32_t ModifyWebServiceDefinition(const std::shared_ptr<WebServiceDefinition> &definition);
// RCC_SUCCESS, RCC_INVALID_WEB_SERVICE_ID (no definition of that id) or
// RCC_DB_FAILURE (the definition stays registered).
uint32_t DeleteWebServiceDefinition(uint32_t id);
// Appends the export records of the listed definitions that exist, in the
// order of the list.
void ExportWebServiceDefinitions(json_t *array, size_t count, const uint32_t *ids);
// A definition of a configuration document: one of the same GUID is kept
// (or, with overwrite, replaced under its id), a new one may not take a
// name in use. The log lines go to the import's context; false on failure.
bool ImportWebServiceDefinition(const ConfigEntry &config, bool overwrite, ImportContext *context);
bool ImportWebServiceDefinition(json_t *json, bool overwrite, ImportContext *context);
