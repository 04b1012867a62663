// The "web-services" skill's shared pieces: the only form in which a web
// service definition reaches the model, with every credential it may hold
// masked, and the test of whether a changed URL still leads to the host its
// stored credentials were given for.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The names of the HTTP request methods and authentication types, by code.
const size_t WEB_SERVICE_METHOD_COUNT = 5;
const size_t WEB_SERVICE_AUTH_TYPE_COUNT = 7;
extern const char *const WEB_SERVICE_METHOD_NAMES[WEB_SERVICE_METHOD_COUNT];
extern const char *const WEB_SERVICE_AUTH_TYPE_NAMES[WEB_SERVICE_AUTH_TYPE_COUNT];
// The name of the code; the first name for a code outside the others.
const char *WebServiceCodeName(const char *const *names, size_t count, int64_t code);

// The core's JSON form of a definition, changed in place: no password,
// codes as names, the flags as booleans, the values of headers and URL
// query parameters that carry credentials and the URL's userinfo password
// as "***".
void SanitizeWebServiceJson(json_t *definition);

// The URL (UTF-8) with the password of its userinfo and the values of its
// credential query parameters as "***".
std::string MaskUrlCredentials(const std::string &url);

// True when both URLs name the same scheme, host and port; the scheme and
// host in any letter case, a missing port as the scheme's default.
bool IsSameUrlDestination(const std::string &first, const std::string &second);

struct WebServiceDefinition;

// The definition "service" names: a JSON integer by ID only; a text of a
// non-zero decimal number by ID first, then, as any other non-empty text,
// by name in any letter case.
std::shared_ptr<WebServiceDefinition> FindDefinitionByArgument(json_t *arguments);

// The skill's handlers: on the definitions, and calling a definition
// through the target's proxy agent.
std::string F_ListWebServices(json_t *arguments, uint32_t userId);
std::string F_GetWebService(json_t *arguments, uint32_t userId);
std::string F_CreateWebService(json_t *arguments, uint32_t userId);
std::string F_UpdateWebService(json_t *arguments, uint32_t userId);
std::string F_QueryWebService(json_t *arguments, uint32_t userId);
std::string F_TestWebServicePath(json_t *arguments, uint32_t userId);
