// The test agent's web-service requests made for real, when its option
// "web.fetch" is set: libcurl sends the request the message describes
// (method, body, time-out, login and authentication type, headers, TLS
// checks, redirects), and a query resolves its paths in the answer, JSONPath
// ("$.a.b[0]") or slash paths ("/a/b/0") in JSON and XPath in XML. A request
// that fails answers "Connect failed", a path the document lacks "Unknown
// metric", as an agent does.
#include "test-agent-web-fetch.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovunicode-string.h>

#include <curl/curl.h>
#include <jansson.h>
#include <pugixml.hpp>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace
{
const uint32_t HEADERS_BASE = 0x20000000;
const uint32_t VALUES_BASE = 0x10000000;
const long DEFAULT_TIMEOUT_MS = 10000;

struct FetchResult
{
   bool sent = false;
   long status = 0;
   std::string document;
   std::string redirectUrl;
   std::string error;
};

std::string FieldText(const OVCPMessage &request, uint32_t field)
{
   wchar_t *text = request.getFieldAsString(field);
   std::string utf8 = (text != nullptr) ? WideToUTF8(text) : std::string();
   free(text);
   return utf8;
}

size_t AppendBody(char *data, size_t size, size_t count, void *document)
{
   static_cast<std::string *>(document)->append(data, size * count);
   return size * count;
}

void SetAuthentication(CURL *curl, int authType, const std::string &login, const std::string &password)
{
   static const unsigned long methods[] = {0, CURLAUTH_BASIC, CURLAUTH_DIGEST, CURLAUTH_NTLM, CURLAUTH_BEARER, CURLAUTH_ANY, CURLAUTH_ANYSAFE};
   if ((authType <= 0) || (authType > 6))
      return;
   curl_easy_setopt(curl, CURLOPT_HTTPAUTH, methods[authType]);
   if (authType == 4)
   {
      curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, login.c_str());
      return;
   }
   curl_easy_setopt(curl, CURLOPT_USERNAME, login.c_str());
   curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
}

curl_slist *HeaderList(const OVCPMessage &request)
{
   StringMap headers;
   headers.addAllFromMessage(request, HEADERS_BASE, VID_NUM_HEADERS);
   curl_slist *list = nullptr;
   for (KeyValuePair<const wchar_t> header : headers)
      list = curl_slist_append(list, (WideToUTF8(header.key) + ": " + WideToUTF8(header.value)).c_str());
   return list;
}

FetchResult Fetch(const OVCPMessage &request)
{
   static const char *const methods[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};
   FetchResult result;
   std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
   std::string url = FieldText(request, VID_URL), body = FieldText(request, VID_WEBSVC_RESPONSE);
   std::string login = FieldText(request, VID_LOGIN_NAME), password = FieldText(request, VID_PASSWORD);
   int method = request.getFieldAsInt16(VID_HTTP_REQUEST_METHOD);
   long timeout = request.getFieldAsInt32(VID_TIMEOUT);
   curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
   curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, (timeout > 0) ? timeout : DEFAULT_TIMEOUT_MS);
   if ((method > 0) && (method <= 4))
   {
      curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, methods[method]);
      curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
   }
   SetAuthentication(curl.get(), request.getFieldAsInt16(VID_AUTH_TYPE), login, password);
   curl_slist *headers = HeaderList(request);
   curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
   curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, request.getFieldAsInt16(VID_VERIFY_CERT) ? 1L : 0L);
   curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, request.getFieldAsInt16(VID_VERIFY_HOST) ? 2L : 0L);
   curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, request.getFieldAsInt16(VID_FOLLOW_LOCATION) ? 1L : 0L);
   curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendBody);
   curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.document);
   CURLcode code = curl_easy_perform(curl.get());
   curl_slist_free_all(headers);
   if (code != CURLE_OK)
   {
      result.error = curl_easy_strerror(code);
      return result;
   }
   result.sent = true;
   curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
   char *redirect = nullptr;
   if ((curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK) && (redirect != nullptr))
      result.redirectUrl = redirect;
   return result;
}

std::string JsonText(json_t *value)
{
   if (json_is_string(value))
      return json_string_value(value);
   char *text = json_dumps(value, JSON_ENCODE_ANY | JSON_COMPACT);
   std::string result = (text != nullptr) ? text : std::string();
   free(text);
   return result;
}

// The steps of "$.a.b[0]", "$['a']" or "/a/b/0".
std::vector<std::string> JsonPathSteps(const std::string &path)
{
   std::vector<std::string> steps;
   std::string step;
   bool slashes = !path.empty() && (path[0] == '/');
   for (size_t i = (path.empty() || (path[0] != '$')) ? 0 : 1; i < path.size(); i++)
   {
      char c = path[i];
      if ((slashes && (c == '/')) || (!slashes && ((c == '.') || (c == '[') || (c == ']'))))
      {
         if (!step.empty())
            steps.push_back(step);
         step.clear();
      }
      else if (slashes || ((c != '\'') && (c != '"')))
      {
         step += c;
      }
   }
   if (!step.empty())
      steps.push_back(step);
   return steps;
}

json_t *JsonStep(json_t *node, const std::string &step)
{
   if (json_is_array(node))
      return (!step.empty() && isdigit(static_cast<unsigned char>(step[0]))) ? json_array_get(node, std::stoul(step)) : nullptr;
   return json_object_get(node, step.c_str());
}

bool ResolveJson(const std::string &document, const std::string &path, std::vector<std::string> *values)
{
   std::unique_ptr<json_t, void (*)(json_t *)> root(json_loads(document.c_str(), JSON_DECODE_ANY, nullptr), json_decref);
   json_t *node = root.get();
   for (const std::string &step : JsonPathSteps(path))
      node = (node != nullptr) ? JsonStep(node, step) : nullptr;
   if (node == nullptr)
      return false;
   if (!json_is_array(node))
   {
      values->push_back(JsonText(node));
      return true;
   }
   size_t index;
   json_t *element;
   json_array_foreach(node, index, element) values->push_back(JsonText(element));
   return true;
}

bool ResolveXml(const std::string &document, const std::string &path, std::vector<std::string> *values)
{
   pugi::xml_document xml;
   if (!xml.load_string(document.c_str()))
      return false;
   try
   {
      for (const pugi::xpath_node &node : xml.select_nodes(path.c_str()))
         values->push_back((node.attribute() != nullptr) ? node.attribute().value() : node.node().text().get());
   }
   catch (const pugi::xpath_exception &)
   {
      return false;
   }
   return !values->empty();
}

bool ResolvePath(const std::string &document, const std::string &path, std::vector<std::string> *values)
{
   size_t start = document.find_first_not_of(" \t\r\n");
   if (start == std::string::npos)
      return false;
   return (document[start] == '<') ? ResolveXml(document, path, values) : ResolveJson(document, path, values);
}

void ReplyQuery(TestAgentSession &session, const OVCPMessage &request, const FetchResult &fetched)
{
   StringList paths(request, VALUES_BASE, VID_NUM_PARAMETERS);
   bool isList = request.getFieldAsInt16(VID_WEBSVC_REQUEST_TYPE) == 1;
   StringMap found;
   StringList list;
   for (int i = 0; i < paths.size(); i++)
   {
      std::vector<std::string> values;
      if (!ResolvePath(fetched.document, WideToUTF8(paths.get(i)), &values))
         continue;
      found.set(paths.get(i), UTF8ToWide(values[0].c_str()).c_str());
      for (const std::string &value : values)
         list.add(UTF8ToWide(value.c_str()).c_str());
   }
   if (isList && (list.size() == 0))
   {
      session.reply(request, ERR_UNKNOWN_METRIC);
      return;
   }
   session.reply(request, ERR_SUCCESS,
                 [&](OVCPMessage &reply)
                 {
                    if (isList)
                       list.fillMessage(&reply, VALUES_BASE, VID_NUM_ELEMENTS);
                    else
                       found.fillMessage(&reply, VALUES_BASE, VID_NUM_PARAMETERS);
                 });
}
} // namespace

bool TestAgentFetchesWebServices(TestAgentSession &session)
{
   return !session.config().option("web.fetch").empty();
}

void TestAgentFetchWebServiceQuery(TestAgentSession &session, OVCPMessage *request)
{
   FetchResult fetched = Fetch(*request);
   if (!fetched.sent)
   {
      session.reply(*request, ERR_CONNECT_FAILED);
      return;
   }
   ReplyQuery(session, *request, fetched);
}

void TestAgentFetchWebServiceDocument(TestAgentSession &session, OVCPMessage *request)
{
   FetchResult fetched = Fetch(*request);
   if (!fetched.sent)
   {
      session.reply(*request, ERR_CONNECT_FAILED);
      return;
   }
   session.reply(*request, ERR_SUCCESS,
                 [&](OVCPMessage &reply)
                 {
                    reply.setField(VID_WEBSVC_RESPONSE_CODE, static_cast<uint32_t>(fetched.status));
                    reply.setField(VID_WEBSVC_DOCUMENT, UTF8ToWide(fetched.document.c_str()).c_str());
                    if (!fetched.redirectUrl.empty())
                       reply.setField(VID_REDIRECT_URL, UTF8ToWide(fetched.redirectUrl.c_str()).c_str());
                 });
}
