// The client settings methods and attributes that "HttpRequest" and
// "HttpSession" share, with the header checks that keep a script from
// smuggling extra lines into a request.
#include "http-client-class.h"

#include <ovlog.h>
#include <ovsl-errors.h>
#include <ovsl-hashmap.h>
#include <ovsl-json.h>

#include <jansson.h>

#include <cstring>
#include <cwctype>

namespace
{
// RFC 9110 token characters besides letters and digits.
constexpr wchar_t TOKEN_PUNCTUATION[] = L"!#$%&'*+-.^_`|~";

// Accepts one or more token characters. The ranges are spelled out because a locale-aware test
// could admit letters outside ASCII: "X-Id" passes, "X Id" and "é" do not.
bool IsValidHeaderName(const wchar_t *name)
{
   if (*name == 0)
      return false;
   for (const wchar_t *c = name; *c != 0; c++)
   {
      bool alphanumeric = (*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') || (*c >= L'0' && *c <= L'9');
      // The loop stops at the terminating zero, so wcschr is not asked for it; it would find the
      // zero and report a match.
      if (!alphanumeric && wcschr(TOKEN_PUNCTUATION, *c) == nullptr)
         return false;
   }
   return true;
}

// Rejects control characters, above all CR (13) and LF (10), which would end the header line. Tab
// (9) is refused too. An empty value and characters above 127 pass.
bool IsValidHeaderValue(const wchar_t *value)
{
   for (const wchar_t *c = value; *c != 0; c++)
      if (*c < 32 || *c == 127)
         return false;
   return true;
}

int ReturnNull(OVSL_VM *vm, OVSL_Value **result)
{
   *result = vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// Also empties login and password, so old credentials do not stay behind with the type unset.
int ClearAuth(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   HttpClientSettings &settings = HttpClientSettingsOf(object);
   settings.authType = HTTP_AUTH_UNSET;
   settings.login = SharedString(L"");
   settings.password = SharedString(L"");
   return ReturnNull(vm, result);
}

int RemoveHeader(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsHttpStringKind(argv[0]))
      return OVSL_ERR_NOT_STRING;
   HttpClientSettingsOf(object).headers.remove(argv[0]->getValueAsCString());
   return ReturnNull(vm, result);
}

// The position in the array is the stored type, so the order must match the HTTP_AUTH constants:
// "Digest" gives 2. Case does not matter, and an unknown name gives HTTP_AUTH_UNSET.
int32_t AuthTypeByName(const wchar_t *name)
{
   static const wchar_t *const names[] = {L"none", L"basic", L"digest", L"ntlm", L"bearer"};
   for (int32_t type = 0; type < static_cast<int32_t>(std::size(names)); type++)
      if (!wcscasecmp(name, names[type]))
         return type;
   return HTTP_AUTH_UNSET;
}

// Replaces all three fields together, so a value from an earlier scheme cannot remain beside the
// new type.
void StoreAuth(HttpClientSettings &settings, int32_t type, const wchar_t *login, const wchar_t *password)
{
   settings.authType = type;
   settings.login = SharedString(login);
   settings.password = SharedString(password);
}

// Takes a type name and, optionally, login and password. An unknown type returns false to the
// script and leaves the earlier authentication as it was.
int SetAuth(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   for (int i = 0; i < argc; i++)
      if (!IsHttpStringKind(argv[i]))
         return OVSL_ERR_NOT_STRING;
   int32_t type = AuthTypeByName(argv[0]->getValueAsCString());
   // Missing arguments are stored as empty strings: setAuth("basic", "joe") sets an empty
   // password.
   if (type != HTTP_AUTH_UNSET)
      StoreAuth(HttpClientSettingsOf(object), type, (argc > 1) ? argv[1]->getValueAsCString() : L"",
                (argc > 2) ? argv[2]->getValueAsCString() : L"");
   *result = vm->createValue(type != HTTP_AUTH_UNSET);
   return OVSL_ERR_SUCCESS;
}

int SetBasicAuth(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsHttpStringKind(argv[0]) || !IsHttpStringKind(argv[1]))
      return OVSL_ERR_NOT_STRING;
   StoreAuth(HttpClientSettingsOf(object), HTTP_AUTH_BASIC, argv[0]->getValueAsCString(), argv[1]->getValueAsCString());
   return ReturnNull(vm, result);
}

int SetBearerAuth(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsHttpStringKind(argv[0]))
      return OVSL_ERR_NOT_STRING;
   // The token goes into the password field, and the login stays empty.
   StoreAuth(HttpClientSettingsOf(object), HTTP_AUTH_BEARER, L"", argv[0]->getValueAsCString());
   return ReturnNull(vm, result);
}

int SetHeader(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsHttpStringKind(argv[0]))
      return OVSL_ERR_NOT_STRING;
   HttpClientSettings &settings = HttpClientSettingsOf(object);
   const wchar_t *name = argv[0]->getValueAsCString();
   // A null value removes the header and reports true, whether or not it was set. The name needs
   // no check here, since nothing is stored under it.
   if (argv[1]->isNull())
   {
      settings.headers.remove(name);
      *result = vm->createValue(true);
      return OVSL_ERR_SUCCESS;
   }
   const wchar_t *value = argv[1]->getValueAsCString();
   // Both parts must pass before the header is stored. If either fails, a header already set under
   // that name stays, and the script gets false.
   bool valid = IsValidHeaderName(name) && IsValidHeaderValue(value);
   if (valid)
      settings.headers.set(name, value);
   else
      ovlog_debug_tag(L"ovsl.http", 5, L"setHeader: invalid HTTP header \"%ls\" rejected", name);
   *result = vm->createValue(valid);
   return OVSL_ERR_SUCCESS;
}

// True counts as 1 and false as 0. A real number loses its fraction, so 2.9 becomes 2, and a value
// of none of the tested kinds becomes 0.
int32_t TimeoutFromValue(const OVSL_Value *value)
{
   if (value->isBoolean())
      return value->isTrue() ? 1 : 0;
   if (value->isReal())
      return static_cast<int32_t>(value->getValueAsReal());
   return value->isInteger() ? static_cast<int32_t>(value->getValueAsInt64()) : 0;
}

// Follows the same rules as TimeoutFromValue but in 64 bits, so limits above the 32-bit range fit.
int64_t SizeFromValue(const OVSL_Value *value)
{
   if (value->isBoolean())
      return value->isTrue() ? 1 : 0;
   if (value->isReal())
      return static_cast<int64_t>(value->getValueAsReal());
   return value->isInteger() ? value->getValueAsInt64() : 0;
}

// Flags have three states: -1 is unset and reads as null, 0 is false and anything else true. This
// lets a script tell "not set" from "switched off".
OVSL_Value *FlagValue(OVSL_VM *vm, int32_t flag)
{
   return (flag == -1) ? vm->createValue() : vm->createValue(flag != 0);
}

OVSL_Value *TextValue(OVSL_VM *vm, const SharedString &text)
{
   return text.isEmpty() ? vm->createValue() : vm->createValue(text.cstr());
}

struct HeaderCopy
{
   StringMap *headers;
};

// Called by forEach for each entry when a script assigns a map to headers. It returns CONTINUE in
// every case, so one bad header is skipped and the rest are still taken. Null entries are skipped
// without a log line.
EnumerationCallbackResult CopyValidHeader(const wchar_t *name, OVSL_Value *value, void *context)
{
   if (value->isNull())
      return EnumerationCallbackResult::CONTINUE;
   const wchar_t *text = value->getValueAsCString();
   if (IsValidHeaderName(name) && IsValidHeaderValue(text))
      static_cast<HeaderCopy *>(context)->headers->set(name, text);
   else
      ovlog_debug_tag(L"ovsl.http", 5, L"Invalid HTTP header \"%ls\" ignored", name);
   return EnumerationCallbackResult::CONTINUE;
}

// Used only to list the attributes. getClientAttr and setSettingsAttr compare the names
// themselves, so a new setting has to be added in all three places.
const char *const SETTINGS_ATTRIBUTES[] = {"timeout", "verifyPeer", "verifyHost", "followRedirects",
                                           "maxResponseSize", "userAgent", "proxy", "headers"};
} // namespace

// Lets the shared methods work on either class. A session holds its settings as a member, while a
// request is itself a settings object through its base type. An object of any other class would be
// cast wrongly, so only these two may be passed.
HttpClientSettings &HttpClientSettingsOf(OVSL_Object *object)
{
   if (object->getClass()->isInstanceOf(L"HttpSession"))
      return static_cast<HttpSessionData *>(object->getData())->settings;
   return *static_cast<HttpRequestData *>(object->getData());
}

bool IsHttpStringKind(const OVSL_Value *value)
{
   return value->isString();
}

// Returns the method in uppercase, so "get" gives "GET". An empty string means that the value is
// no string or the method is not in the list.
String SupportedHttpMethod(OVSL_Value *value)
{
   static const wchar_t *const methods[] = {L"GET", L"POST", L"PUT", L"DELETE", L"PATCH", L"HEAD", L"OPTIONS"};
   if (!IsHttpStringKind(value))
      return String();
   String method = String(value->getValueAsCString()).toUppercase();
   // The longest method, OPTIONS, has 7 characters, so longer texts need no comparison.
   if (method.length() < 1 || method.length() > 7)
      return String();
   for (const wchar_t *supported : methods)
      if (method.equals(supported))
         return method;
   return String();
}

// Used by the body attribute and by the session shortcuts. Null removes the body, containers and
// JSON objects are sent as JSON text, and other values as their plain text.
void SetHttpRequestBody(HttpRequestData *request, OVSL_Value *value)
{
   if (value->isNull())
   {
      request->body.reset();
      return;
   }
   if (value->isArray() || value->isHashMap() || value->isObject(L"JsonObject") || value->isObject(L"JsonArray"))
   {
      json_t *json = value->toJson(OVSL_JSON_DEPTH);
      // JSON_ENCODE_ANY also admits a top-level value that is neither object nor array. The result
      // is null on failure, which gives an empty body.
      char *text = json_dumps(json, JSON_COMPACT | JSON_ENCODE_ANY);
      request->body = std::string((text != nullptr) ? text : "");
      // The text from json_dumps belongs to the caller, as does the reference from toJson released
      // next; the body already holds its own copy.
      free(text);
      json_decref(json);
      // Added only when the request has no such header, so a type the script set beforehand is
      // kept.
      if (!request->headers.contains(L"Content-Type"))
         request->headers.set(L"Content-Type", L"application/json");
      return;
   }
   request->body = std::string(value->getValueAsMBString());
}

OVSL_HttpClientClass::OVSL_HttpClientClass()
{
   m_methods.emplace(OVSL_Identifier("clearAuth"), OVSL_ExtMethod{ClearAuth, 0});
   m_methods.emplace(OVSL_Identifier("removeHeader"), OVSL_ExtMethod{RemoveHeader, 1});
   // The -1 stands for a variable number of arguments; SetAuth therefore checks argc itself, while
   // the other handlers rely on the counts given here.
   m_methods.emplace(OVSL_Identifier("setAuth"), OVSL_ExtMethod{SetAuth, -1});
   m_methods.emplace(OVSL_Identifier("setBasicAuth"), OVSL_ExtMethod{SetBasicAuth, 2});
   m_methods.emplace(OVSL_Identifier("setBearerAuth"), OVSL_ExtMethod{SetBearerAuth, 1});
   m_methods.emplace(OVSL_Identifier("setHeader"), OVSL_ExtMethod{SetHeader, 2});
}

// Looks in the base class first, then among the settings. A null pointer leaves the name to the
// calling class, which tries its own attributes next.
OVSL_Value *OVSL_HttpClientClass::getClientAttr(OVSL_Object *object, const OVSL_Identifier &name,
                                                std::initializer_list<const char *> ownNames)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   // A name starting with '?' asks for the attribute list, not for a value. The names are
   // registered and null is returned; callers test for the same character and stop there.
   if (name.value[0] == '?')
   {
      for (const char *attribute : SETTINGS_ATTRIBUTES)
         registerAttribute(attribute);
      for (const char *attribute : ownNames)
         registerAttribute(attribute);
      return nullptr;
   }
   OVSL_VM *vm = object->vm();
   // Settings that are unset, -1 for numbers and flags or empty for texts, read as null.
   const HttpClientSettings &s = HttpClientSettingsOf(object);
   if (!strcmp(name.value, "timeout"))
      return (s.timeout == -1) ? vm->createValue() : vm->createValue(s.timeout);
   if (!strcmp(name.value, "verifyPeer"))
      return FlagValue(vm, s.verifyPeer);
   if (!strcmp(name.value, "verifyHost"))
      return FlagValue(vm, s.verifyHost);
   if (!strcmp(name.value, "followRedirects"))
      return FlagValue(vm, s.followRedirects);
   if (!strcmp(name.value, "maxResponseSize"))
      return (s.maxResponseSize == -1) ? vm->createValue() : vm->createValue(s.maxResponseSize);
   if (!strcmp(name.value, "userAgent"))
      return TextValue(vm, s.userAgent);
   if (!strcmp(name.value, "proxy"))
      return TextValue(vm, s.proxy);
   if (!strcmp(name.value, "headers"))
      return vm->createValue(new OVSL_HashMap(vm, &s.headers));
   return nullptr;
}

// Assigning null puts a setting back to unset. False means only that the name is not a setting;
// values of an unexpected kind are converted, not refused.
bool OVSL_HttpClientClass::setSettingsAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   HttpClientSettings &s = HttpClientSettingsOf(object);
   // Worked out for any name but used only by the three flags: null gives -1, a true value 1,
   // anything else 0.
   int32_t flag = value->isNull() ? -1 : (value->isTrue() ? 1 : 0);
   if (!strcmp(name.value, "timeout"))
      s.timeout = value->isNull() ? -1 : TimeoutFromValue(value);
   else if (!strcmp(name.value, "verifyPeer"))
      s.verifyPeer = flag;
   else if (!strcmp(name.value, "verifyHost"))
      s.verifyHost = flag;
   else if (!strcmp(name.value, "followRedirects"))
      s.followRedirects = flag;
   else if (!strcmp(name.value, "maxResponseSize"))
      s.maxResponseSize = value->isNull() ? -1 : SizeFromValue(value);
   else if (!strcmp(name.value, "userAgent"))
      s.userAgent = SharedString(value->isNull() ? L"" : value->getValueAsCString());
   else if (!strcmp(name.value, "proxy"))
      s.proxy = SharedString(value->isNull() ? L"" : value->getValueAsCString());
   else if (!strcmp(name.value, "headers"))
   {
      // Assignment replaces the whole set and does not merge. Clearing comes before the type test,
      // so null or any value that is no map leaves no headers.
      s.headers.clear();
      HeaderCopy copy{&s.headers};
      if (value->isHashMap())
         value->getValueAsHashMap()->forEach(CopyValidHeader, &copy);
   }
   else
      return false;
   return true;
}
