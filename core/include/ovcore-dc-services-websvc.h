// Web service definitions: how to reach a web service (URL, method, body,
// credentials, headers) that data collection reads through an agent. The
// URL and the header values may hold macros and the positional arguments
// %1 to %99 that a metric name gives.
//
// So far the definitions live in memory only: nothing loads them from the
// database yet, so the registry holds what code registers.
//
// Thread-safety: any thread; definitions are immutable once registered and
// handed out as shared references.
#pragma once

#include <ovsrv-web-service.h>
#include <ovstrmap.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>

typedef struct json_t json_t;

// Flag bits of a definition.
#define WS_VERIFY_CERTIFICATE 0x0001u
#define WS_VERIFY_HOST 0x0002u
#define WS_FORCE_PLAIN_TEXT_PARSER 0x0004u
#define WS_FOLLOW_LOCATION 0x0008u

struct WebServiceDefinition
{
   String name;
   String url;
   HttpRequestMethod httpRequestMethod = HttpRequestMethod::GET;
   String requestData;
   WebServiceAuthType authType = WebServiceAuthType::NONE;
   String login;
   String password;
   uint32_t cacheRetentionTime = 0; // seconds
   uint32_t requestTimeout = 0;     // milliseconds
   StringMap headers;
   uint32_t flags = 0;
};

// Replaces a definition of the same name (letter case ignored).
void RegisterWebServiceDefinition(const std::shared_ptr<WebServiceDefinition> &definition);
// Empty when there is none of that name (letter case ignored).
std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(const wchar_t *name);
// Appends the selected definitions' export records; none has an identifier
// yet, so nothing is appended.
void ExportWebServiceDefinitions(json_t *array, size_t count, const uint32_t *ids);
