// The script classes "HttpRequest", "HttpSession" and "HttpResponse": a
// one-off request, a session that keeps its handle, cookies and default
// settings from request to request, and the result of either.
#include "http-client-class.h"

#include "ovcore-script-env-http-classes.h"
#include "ovcore-script-env-http-settings.h"
#include "ovcore-security-system-rights.h"

#include <ovlog.h>
#include <ovsl-errors.h>
#include <ovsl-hashmap.h>
#include <ovsl-json.h>

#include <jansson.h>

#include <cstring>
#include <memory>

// Gives scripts an HTTP client built on libcurl. The F_New functions check the server switch and
// the access right, then wrap a data struct in a script object that owns it. A request executes on
// a fresh curl handle, while a session keeps one handle and passes its settings along with each
// request; both paths meet in ExecuteHttpRequest, which fills a response that becomes an
// HttpResponse object. Settings attributes and methods come from the shared base class, so the
// classes here add only their own names. Failures to get a handle or permission reach the script
// as null, not as a script error.
class OVSL_HttpRequestClass : public OVSL_HttpClientClass
{
 public:
   OVSL_HttpRequestClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   bool setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value) override;
   void onObjectDelete(OVSL_Object *object) override;
};

// Has no setAttr of its own, unlike the other two classes: a response is filled before the script
// sees it, and scripts read it through the table and getHeader.
class OVSL_HttpResponseClass : public OVSL_Class
{
 public:
   OVSL_HttpResponseClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

// Adds the cookies attribute and the request methods to the shared settings. Its data is an
// HttpSessionData, whose handle is created by the first request and not by the constructor.
class OVSL_HttpSessionClass : public OVSL_HttpClientClass
{
 public:
   OVSL_HttpSessionClass();
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   bool setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value) override;
   void onObjectDelete(OVSL_Object *object) override;
};

OVSL_HttpRequestClass g_ovslHttpRequestClass;
OVSL_HttpResponseClass g_ovslHttpResponseClass;
OVSL_HttpSessionClass g_ovslHttpSessionClass;

namespace
{
// The cast is unchecked, so the object must be known to be an HttpRequest. Methods and attributes
// get that from their class; SessionExecute, which takes the object from a script argument, tests
// the class first.
HttpRequestData &RequestOf(OVSL_Object *object)
{
   return *static_cast<HttpRequestData *>(object->getData());
}

HttpSessionData &SessionOf(OVSL_Object *object)
{
   return *static_cast<HttpSessionData *>(object->getData());
}

HttpResponseData &ResponseOf(OVSL_Object *object)
{
   return *static_cast<HttpResponseData *>(object->getData());
}

// Passes ownership of the response to the script object; OVSL_HttpResponseClass::onObjectDelete
// frees it, so the caller must not.
OVSL_Value *WrapResponse(OVSL_VM *vm, HttpResponseData *response)
{
   return vm->createObjectValue(&g_ovslHttpResponseClass, response);
}

// Runs the request on a handle made for this call alone, so no cookies or connections carry over
// to the next execute. The null argument stands where a session passes its default settings.
int RequestExecute(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   CURL *handle = curl_easy_init();
   if (handle == nullptr)
   {
      ovlog_debug_tag(L"ovsl.http", 4, L"HttpRequest::execute: curl_easy_init failed");
      *result = vm->createValue();
      // The call counts as successful and the result is null, so the script goes on and has to
      // test the result.
      return OVSL_ERR_SUCCESS;
   }
   auto response = new HttpResponseData();
   ExecuteHttpRequest(handle, RequestOf(object), nullptr, response);
   // Cleanup comes after the transfer and before the response is wrapped, so the response must not
   // depend on the handle.
   curl_easy_cleanup(handle);
   *result = WrapResponse(vm, response);
   return OVSL_ERR_SUCCESS;
}

// The common end of all session methods that send something. It creates the handle on first use
// and reuses it afterwards, which is what lets cookies pass from one request to the next.
void SessionRequest(OVSL_Object *object, const HttpRequestData &request, OVSL_Value **result, OVSL_VM *vm)
{
   HttpSessionData &session = SessionOf(object);
   if (session.handle == nullptr)
      session.handle = curl_easy_init();
   // Tested a second time because the creation just above can fail; the handle then stays null and
   // the next request tries again.
   if (session.handle == nullptr)
   {
      ovlog_debug_tag(L"ovsl.http", 4, L"HttpSession: curl_easy_init failed");
      *result = vm->createValue();
      return;
   }
   auto response = new HttpResponseData();
   // The session's settings go in beside the request, which has settings of its own from the same
   // base type.
   ExecuteHttpRequest(session.handle, request, &session.settings, response);
   *result = WrapResponse(vm, response);
}

int SessionExecute(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   OVSL_Object *request = argv[0]->getValueAsObject();
   // The null test must come first, as getClass() is called on the result. The class test guards
   // the cast in RequestOf.
   if (request == nullptr || !request->getClass()->isInstanceOf(L"HttpRequest"))
      return OVSL_ERR_NOT_OBJECT;
   SessionRequest(object, RequestOf(request), result, vm);
   return OVSL_ERR_SUCCESS;
}

// Builds a temporary request from a method name, a URL and an optional body, so that get, post and
// the others follow the same path as execute. A null body pointer means the method takes no body;
// a script null passed as body arrives as a value and is handled by SetHttpRequestBody.
int SessionShortcut(OVSL_Object *object, const wchar_t *method, OVSL_Value *url, OVSL_Value *body, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsHttpStringKind(url))
      return OVSL_ERR_NOT_STRING;
   // Lives on the stack for the length of the call. Nothing keeps it, and the script never sees it
   // as an object.
   HttpRequestData request;
   request.method = SharedString(method);
   request.url = SharedString(url->getValueAsCString());
   if (body != nullptr)
      SetHttpRequestBody(&request, body);
   SessionRequest(object, request, result, vm);
   return OVSL_ERR_SUCCESS;
}

// Gives each method name its own function with the signature OVSL_ExtMethod takes, as a table
// entry has no room for the name. SessionWithBody does the same for methods with two arguments.
template <const wchar_t *Method> int SessionWithoutBody(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SessionShortcut(object, Method, argv[0], nullptr, result, vm);
}

template <const wchar_t *Method> int SessionWithBody(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SessionShortcut(object, Method, argv[0], argv[1], result, vm);
}

// Named arrays are needed because a string literal cannot be a template argument.
constexpr wchar_t METHOD_GET[] = L"GET";
constexpr wchar_t METHOD_HEAD[] = L"HEAD";
constexpr wchar_t METHOD_DELETE[] = L"DELETE";
constexpr wchar_t METHOD_POST[] = L"POST";
constexpr wchar_t METHOD_PUT[] = L"PUT";
constexpr wchar_t METHOD_PATCH[] = L"PATCH";

int SessionClearCookies(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   HttpSessionData &session = SessionOf(object);
   // "ALL" is libcurl's command to erase every cookie held by the handle. Without a handle no
   // request has been sent yet or the session was closed, so there is nothing to erase.
   if (session.handle != nullptr)
      curl_easy_setopt(session.handle, CURLOPT_COOKIELIST, "ALL");
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int SessionClose(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   SessionOf(object).close();
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// Lines of the cookie-file layout: domain, tail match, path, secure,
// expiry, name, value, separated by tabs.
OVSL_Value *SessionCookies(OVSL_VM *vm, CURL *handle)
{
   // Created before the handle is looked at, so a session with no handle gives an empty map and
   // not null.
   auto cookies = new OVSL_HashMap(vm);
   curl_slist *list = nullptr;
   if (handle != nullptr && curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) == CURLE_OK)
   {
      for (curl_slist *line = list; line != nullptr; line = line->next)
      {
         const char *field = line->data;
         // Skips five tabs to reach the name, the sixth column. For the columns host, FALSE, /,
         // FALSE, 0, sid, abc, field moves from "host" to "sid". A line with fewer tabs leaves
         // field null and ends the loop early.
         for (int tabs = 0; tabs < 5 && field != nullptr; tabs++)
         {
            field = strchr(field, '\t');
            if (field != nullptr)
               field++;
         }
         // The sixth tab ends the name: in the example above, "sid" lies before it and the value
         // "abc" after it. A line without that tab is left out.
         const char *nameEnd = (field != nullptr) ? strchr(field, '\t') : nullptr;
         if (nameEnd == nullptr)
            continue;
         String name(field, static_cast<size_t>(nameEnd - field));
         // The key is the name alone; domain and path are dropped, so cookies that differ only in
         // those share one key.
         cookies->set(name, vm->createValue(nameEnd + 1));
      }
      // libcurl hands over the list with CURLINFO_COOKIELIST, and the caller has to free it.
      curl_slist_free_all(list);
   }
   return vm->createValue(cookies);
}

int ResponseGetHeader(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsHttpStringKind(argv[0]))
      return OVSL_ERR_NOT_STRING;
   // The name is lowercased before the lookup, so getHeader("Content-Type") asks for
   // "content-type", the same key the contentType attribute uses. Headers must therefore be stored
   // under lowercase names. A header that is not there gives null.
   const wchar_t *value = ResponseOf(object).headers.get(String(argv[0]->getValueAsCString()).toLowercase());
   *result = (value != nullptr) ? vm->createValue(value) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// Parsed once: a body that is no JSON is not tried (nor logged) again.
json_t *ResponseJson(HttpResponseData &response)
{
   // An empty body returns the json field as it stands, without marking it parsed or logging
   // anything.
   if (response.jsonParsed || response.body.empty())
      return response.json;
   // Set before parsing, so that a failed attempt counts as well.
   response.jsonParsed = true;
   json_error_t error;
   // Takes pointer and length, so the body needs no terminating zero. With flags 0, Jansson
   // accepts only an object or array at the top: [42] parses, a bare 42 does not.
   response.json = json_loadb(response.body.data(), response.body.size(), 0, &error);
   if (response.json == nullptr)
      ovlog_debug_tag(L"ovsl.http", 6, L"Cannot parse response from %ls as JSON: %s (line %d, column %d)",
                      HttpUrlForLog(response.url.cstr()).cstr(), error.text, error.line, error.column);
   // The response keeps the reference; the caller gets a borrowed pointer and must not release it.
   return response.json;
}

// Needs both an empty error message and a 2xx status. A 204 succeeds and a 304 does not; neither
// does a 200 whose transfer left an error message.
bool ResponseSucceeded(const HttpResponseData &r)
{
   return r.errorMessage.isEmpty() && r.statusCode >= 200 && r.statusCode <= 299;
}

using Response = HttpResponseData;
// Readers take the response as const, but json fills the parse cache on first use, hence its
// const_cast. That is sound because the responses are allocated as non-const objects. errorMessage
// is null and not an empty string when there was no error, and bodySize counts bytes, not
// characters.
const OVSL_AttributeReader<Response> s_responseAttributes[] = {
    {"body", [](const Response &r, OVSL_VM *vm) { return vm->createValue(std::string(r.body.begin(), r.body.end()).c_str()); }},
    {"bodySize", [](const Response &r, OVSL_VM *vm) { return vm->createValue(static_cast<uint64_t>(r.body.size())); }},
    {"contentType",
     [](const Response &r, OVSL_VM *vm)
     {
        const wchar_t *type = r.headers.get(L"content-type");
        return (type != nullptr) ? vm->createValue(type) : vm->createValue();
     }},
    {"errorMessage", [](const Response &r, OVSL_VM *vm)
     { return r.errorMessage.isEmpty() ? vm->createValue() : vm->createValue(r.errorMessage.cstr()); }},
    {"headers", [](const Response &r, OVSL_VM *vm) { return vm->createValue(new OVSL_HashMap(vm, &r.headers)); }},
    {"json", [](const Response &r, OVSL_VM *vm)
     { return OVSLJsonShallowValue(ResponseJson(const_cast<Response &>(r)), vm); }},
    {"responseTime", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.responseTime); }},
    {"statusCode", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.statusCode); }},
    {"success", [](const Response &r, OVSL_VM *vm) { return vm->createValue(ResponseSucceeded(r)); }},
    {"url", [](const Response &r, OVSL_VM *vm) { return vm->createValue(r.url.cstr()); }},
};

// Tests the server switch first, so with the feature off the access right is not looked at. A
// false result makes the constructors return null.
bool RequestsAllowed(const wchar_t *className, OVSL_VM *vm)
{
   // Read atomically because the switch can change while scripts run. Relaxed order is enough, as
   // only the flag's own value matters here.
   if (!__atomic_load_n(&g_scriptHttpRequestsEnabled, __ATOMIC_RELAXED))
   {
      ovlog_debug_tag(L"ovsl.http", 5, L"%ls: HTTP requests from scripts are disabled by server configuration", className);
      return false;
   }
   return vm->validateAccess(1, SYSTEM_ACCESS_SCRIPT_HTTP_REQUESTS, nullptr);
}
} // namespace

OVSL_HttpRequestClass::OVSL_HttpRequestClass()
{
   setName(L"HttpRequest");
   m_methods.emplace(OVSL_Identifier("execute"), OVSL_ExtMethod{RequestExecute, 0});
}

OVSL_Value *OVSL_HttpRequestClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The base class handles the shared names and, for a name that begins with '?', registers the
   // attributes. The list must match the names compared further down, or an attribute would work
   // but not be listed.
   OVSL_Value *value = getClientAttr(object, name, {"body", "method", "url"});
   if (value != nullptr || name.value[0] == '?')
      return value;
   OVSL_VM *vm = object->vm();
   const HttpRequestData &request = RequestOf(object);
   // No body and an empty body differ: a missing one reads as null, an empty one as "".
   if (!strcmp(name.value, "body"))
      return request.body.has_value() ? vm->createValue(request.body->c_str()) : vm->createValue();
   if (!strcmp(name.value, "method"))
      return vm->createValue(request.method.cstr());
   if (!strcmp(name.value, "url"))
      return vm->createValue(request.url.cstr());
   // A null pointer means the attribute is unknown, in contrast to a script null, which is a known
   // attribute without a value.
   return nullptr;
}

bool OVSL_HttpRequestClass::setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   // Shared settings are tried first; false means the name is none of them, and the request's own
   // names follow.
   if (setSettingsAttr(object, name, value))
      return true;
   HttpRequestData &request = RequestOf(object);
   if (!strcmp(name.value, "body"))
   {
      SetHttpRequestBody(&request, value);
      return true;
   }
   if (!strcmp(name.value, "method"))
   {
      // Comes back in uppercase, or empty when not supported. In the empty case the assignment is
      // refused and the old method stays.
      String method = SupportedHttpMethod(value);
      if (method.isEmpty())
         return false;
      request.method = SharedString(std::move(method));
      return true;
   }
   // A value that is no string falls through to the refusal at the end, and the old URL stays.
   if (!strcmp(name.value, "url") && IsHttpStringKind(value))
   {
      request.url = SharedString(value->getValueAsCString());
      return true;
   }
   return false;
}

void OVSL_HttpRequestClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<HttpRequestData *>(object->getData());
}

OVSL_HttpResponseClass::OVSL_HttpResponseClass()
{
   setName(L"HttpResponse");
   m_methods.emplace(OVSL_Identifier("getHeader"), OVSL_ExtMethod{ResponseGetHeader, 1});
}

OVSL_Value *OVSL_HttpResponseClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_responseAttributes);
}

void OVSL_HttpResponseClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<HttpResponseData *>(object->getData());
}

OVSL_HttpSessionClass::OVSL_HttpSessionClass()
{
   setName(L"HttpSession");
   // The number is the argument count. The handlers index argv by it without looking at argc, so
   // both must change together: the body variants read argv[1] and need 2.
   m_methods.emplace(OVSL_Identifier("execute"), OVSL_ExtMethod{SessionExecute, 1});
   m_methods.emplace(OVSL_Identifier("get"), OVSL_ExtMethod{SessionWithoutBody<METHOD_GET>, 1});
   m_methods.emplace(OVSL_Identifier("head"), OVSL_ExtMethod{SessionWithoutBody<METHOD_HEAD>, 1});
   m_methods.emplace(OVSL_Identifier("delete"), OVSL_ExtMethod{SessionWithoutBody<METHOD_DELETE>, 1});
   m_methods.emplace(OVSL_Identifier("post"), OVSL_ExtMethod{SessionWithBody<METHOD_POST>, 2});
   m_methods.emplace(OVSL_Identifier("put"), OVSL_ExtMethod{SessionWithBody<METHOD_PUT>, 2});
   m_methods.emplace(OVSL_Identifier("patch"), OVSL_ExtMethod{SessionWithBody<METHOD_PATCH>, 2});
   m_methods.emplace(OVSL_Identifier("clearCookies"), OVSL_ExtMethod{SessionClearCookies, 0});
   m_methods.emplace(OVSL_Identifier("close"), OVSL_ExtMethod{SessionClose, 0});
}

OVSL_Value *OVSL_HttpSessionClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = getClientAttr(object, name, {"cookies"});
   if (value != nullptr || name.value[0] == '?')
      return value;
   if (!strcmp(name.value, "cookies"))
      return SessionCookies(object->vm(), SessionOf(object).handle);
   return nullptr;
}

bool OVSL_HttpSessionClass::setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   // cookies is not a setting, so assigning to it is refused; clearCookies is the way to empty it.
   return setSettingsAttr(object, name, value);
}

void OVSL_HttpSessionClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<HttpSessionData *>(object->getData());
}

// The checks of the constructor after its arguments: null when the feature
// is off, the right is missing or the method is not one scripts may send.
static HttpRequestData *NewHttpRequest(int argc, OVSL_Value **argv, OVSL_VM *vm)
{
   if (!RequestsAllowed(L"HttpRequest", vm))
      return nullptr;
   // With two arguments the first is the method; with one it is the URL, and the method is GET.
   String method = (argc == 2) ? SupportedHttpMethod(argv[0]) : String(L"GET");
   if (method.isEmpty())
   {
      // Only the two-argument form can get here, since GET is not empty, so argv[0] is the method.
      ovlog_debug_tag(L"ovsl.http", 5, L"HttpRequest: unsupported HTTP method \"%ls\"", argv[0]->getValueAsCString());
      return nullptr;
   }
   auto request = new HttpRequestData();
   request->method = SharedString(std::move(method));
   // The URL is the last argument: index 0 of one, index 1 of two.
   request->url = SharedString(argv[argc - 1]->getValueAsCString());
   return request;
}

int F_NewHttpRequest(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   // Runs before NewHttpRequest, which reads the arguments as strings without checking them. A
   // wrong type is a script error, whereas a refused request gives null.
   for (int i = 0; i < argc; i++)
      if (!IsHttpStringKind(argv[i]))
         return OVSL_ERR_NOT_STRING;
   HttpRequestData *request = NewHttpRequest(argc, argv, vm);
   *result = (request != nullptr) ? vm->createObjectValue(&g_ovslHttpRequestClass, request) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// Ignores its arguments and makes a session with default data. No curl handle is made until the
// first request.
int F_NewHttpSession(int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   *result = RequestsAllowed(L"HttpSession", vm) ? vm->createObjectValue(&g_ovslHttpSessionClass, new HttpSessionData())
                                                 : vm->createValue();
   return OVSL_ERR_SUCCESS;
}
