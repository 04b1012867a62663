// The Aruba bridge: "show" commands run through the controller's REST
// interface with a cached session, their output kept a few seconds per
// domain (and served past its age while the controller answers 501 to 503),
// and the five bridge operations over the parsed tables.
#include "aruba-parsers.h"
#include "show-tables.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>
#include <ovsrvflags.h>
#include <ovlog.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>

#define DEBUG_TAG L"wlanlink.aruba"

namespace
{
const char *const COMMANDS[3] = {"show summary", "show aps", "show clients"};

struct CommandCacheEntry
{
   time_t times[3] = {0, 0, 0};
   std::string outputs[3];
};

std::recursive_mutex s_cacheLock;
std::map<uint32_t, CommandCacheEntry> s_cache;

int CommandIndex(const char *command)
{
   for (int i = 0; i < 3; i++)
   {
      if (strcmp(COMMANDS[i], command) == 0)
         return i;
   }
   return -1;
}

bool IsSuccessStatus(json_t *reply)
{
   return strcasecmp(JsonText(reply, "Status").c_str(), "Success") == 0;
}

std::string ErrorMessage(json_t *reply)
{
   return JsonHasText(reply, "Error message") ? JsonText(reply, "Error message") : std::string("Unknown error");
}

// The session identifier from a new login; empty on failure (logged).
std::string Login(WirelessDomain *domain, const std::string &baseUrl)
{
   std::string login = ReadDomainAttribute(domain, L"aruba.login");
   std::string stored = ReadDomainAttribute(domain, L"aruba.password");
   if (login.empty() || stored.empty())
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Login/password not provided");
      return std::string();
   }
   std::string password = DecryptDomainPassword(login, stored);
   if (!IsHeaderSafe(login) || !IsHeaderSafe(password))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Login or password holds a line break and is refused");
      return std::string();
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"Aruba Instant: logging in");
   HttpRequest request(2048);
   std::string url = baseUrl + "/rest/login";
   if (request.handle() == nullptr || !request.setUrl(url.c_str(), DEBUG_TAG))
      return std::string();
   json_t *body = json_pack("{s:s, s:s}", "user", login.c_str(), "passwd", password.c_str());
   request.setJsonBody(body);
   json_decref(body);
   long status;
   CURLcode code = request.perform(&status);
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Call to curl_easy_perform(%hs) failed (%d: %hs)", url.c_str(), code, request.errorText(code));
      return std::string();
   }
   if (status != 200)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Login failed: HTTP response code is %d", static_cast<int>(status));
      return std::string();
   }
   json_error_t error;
   json_t *reply = json_loadb(reinterpret_cast<const char *>(request.response().buffer()), request.response().size(), 0, &error);
   if (reply == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Failed to parse login JSON on line %d: %hs", error.line, error.text);
      return std::string();
   }
   std::string sid;
   if (!IsSuccessStatus(reply))
      ovlog_debug_tag(DEBUG_TAG, 7, L"Login failed: %hs", ErrorMessage(reply).c_str());
   else
      sid = JsonText(reply, "sid");
   json_decref(reply);
   if (!sid.empty())
      SetDomainSession(domain->getId(), sid);
   return sid;
}

// The host part of the base URL, where the Instant commands run.
std::string HostOf(const std::string &baseUrl)
{
   size_t scheme = baseUrl.find("://");
   size_t start = (scheme != std::string::npos) ? scheme + 3 : 0;
   size_t end = baseUrl.find_first_of("/:", start);
   return baseUrl.substr(start, (end != std::string::npos) ? end - start : std::string::npos);
}

// The reply's command output; false (logged) when it has none.
bool ReadCommandOutput(WirelessDomain *domain, const char *command, json_t *reply, std::string *output)
{
   if (JsonHasText(reply, "Status") && !IsSuccessStatus(reply))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Controller error: %hs", ErrorMessage(reply).c_str());
      return false;
   }
   if ((JsonNumber(reply, "Status-code") == 1) && Contains(JsonText(reply, "message"), "Invalid session id"))
   {
      ClearDomainSession(domain->getId());
      ovlog_debug_tag(DEBUG_TAG, 4, L"Session expired for domain %ls [%u], cached session cleared", domain->getName(), domain->getId());
      return false;
   }
   if (JsonHasText(reply, "Command output"))
   {
      *output = JsonText(reply, "Command output");
      return true;
   }
   char *text = json_dumps(reply, JSON_COMPACT);
   std::string status = JsonHasText(reply, "Status") ? JsonText(reply, "Status") : std::string("unknown");
   std::string message = JsonText(reply, "Error message");
   if (text != nullptr)
   {
      std::string json(text);
      free(text);
      if (json.size() > 512)
         json.resize(512);
      ovlog_debug_tag(DEBUG_TAG, 7, L"Missing Command output for %hs (status=%hs error=%hs json=%hs)", command, status.c_str(), message.c_str(),
                      json.c_str());
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Missing Command output for %hs (status=%hs error=%hs)", command, status.c_str(), message.c_str());
   }
   return false;
}

// Runs the command on the controller; the HTTP status in *status.
bool FetchCommandOutput(WirelessDomain *domain, const std::string &baseUrl, const std::string &sid, const char *command,
                        std::string *output, long *status)
{
   std::string address = ReadDomainAttribute(domain, L"aruba.iap-ip");
   if (address.empty())
      address = HostOf(baseUrl);
   std::string url = baseUrl + "/rest/show-cmd?iap_ip_addr=" + EscapeUrlPart(address) + "&cmd=" + EscapeUrlPart(command);
   std::string loggedUrl = url;
   url += "&sid=" + EscapeUrlPart(sid);
   ovlog_debug_tag(DEBUG_TAG, 7, L"Show command: %hs", command);
   *status = 0;
   HttpRequest request(32768);
   if (request.handle() == nullptr || !request.setUrl(url.c_str(), DEBUG_TAG))
      return false;
   CURLcode code = request.perform(status);
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Call to curl_easy_perform(%hs) failed (%d: %hs)", loggedUrl.c_str(), code, request.errorText(code));
      return false;
   }
   if (*status != 200)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Error response from controller: HTTP response code is %d", static_cast<int>(*status));
      return false;
   }
   if (request.response().size() == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Empty response from controller");
      return false;
   }
   json_t *reply = request.parseResponse(DEBUG_TAG);
   if (reply == nullptr)
      return false;
   bool success = ReadCommandOutput(domain, command, reply, output);
   json_decref(reply);
   return success;
}

bool ExecuteShowCommand(WirelessDomain *domain, const char *command, std::string *output)
{
   time_t now = BridgeNow();
   int index = CommandIndex(command);
   {
      std::lock_guard<std::recursive_mutex> guard(s_cacheLock);
      auto entry = s_cache.find(domain->getId());
      if ((index >= 0) && (entry != s_cache.end()) && (entry->second.times[index] > 0) && (now - entry->second.times[index] <= 5))
      {
         *output = entry->second.outputs[index];
         return true;
      }
   }
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   std::string baseUrl = NormaliseBaseUrl(ReadDomainAttribute(domain, L"aruba.base-url"));
   if (baseUrl.empty())
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Controller base URL not provided");
      return false;
   }
   std::string sid = GetDomainSession(domain->getId());
   if (sid.empty())
   {
      sid = Login(domain, baseUrl);
      if (sid.empty())
         return false;
   }
   long status;
   if (FetchCommandOutput(domain, baseUrl, sid, command, output, &status))
   {
      if (index >= 0)
      {
         std::lock_guard<std::recursive_mutex> guard(s_cacheLock);
         CommandCacheEntry &entry = s_cache[domain->getId()];
         entry.times[index] = now;
         entry.outputs[index] = *output;
      }
      return true;
   }
   if ((status >= 501) && (status <= 503) && (index >= 0))
   {
      std::lock_guard<std::recursive_mutex> guard(s_cacheLock);
      auto entry = s_cache.find(domain->getId());
      if ((entry != s_cache.end()) && !entry->second.outputs[index].empty())
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"Using cached output for %hs due to HTTP %d", command, static_cast<int>(status));
         *output = entry->second.outputs[index];
         return true;
      }
   }
   return false;
}

ObjectArray<AccessPointInfo> *GetAccessPoints(WirelessDomain *domain)
{
   std::string summary, aps;
   ExecuteShowCommand(domain, "show summary", &summary);
   std::vector<ApMacMapping> macs = ParseApMacMappings(summary);
   std::vector<std::string> ssids = ParseSsidList(summary);
   if (!ExecuteShowCommand(domain, "show aps", &aps))
      return nullptr;
   return ParseAccessPointList(aps, macs.empty() ? nullptr : &macs, ssids.empty() ? nullptr : &ssids);
}

ObjectArray<WirelessStationInfo> *GetWirelessStations(WirelessDomain *domain)
{
   std::string summary, aps, clients;
   ExecuteShowCommand(domain, "show summary", &summary);
   std::vector<ApMacMapping> macs = ParseApMacMappings(summary);
   std::vector<ClientApMapping> clientMappings = ParseClientApMappings(summary);
   ExecuteShowCommand(domain, "show aps", &aps);
   std::vector<ApRadioMapping> radios = ParseApRadioMappings(aps);
   if (!ExecuteShowCommand(domain, "show clients", &clients))
      return nullptr;
   return ParseStationList(clients, macs, clientMappings, radios);
}

AccessPointState GetAccessPointState(WirelessDomain *domain, uint32_t, const MacAddress &macAddr, const InetAddress &, const wchar_t *,
                                     const StructArray<RadioInterfaceInfo> &)
{
   std::string summary, aps;
   ExecuteShowCommand(domain, "show summary", &summary);
   std::vector<ApMacMapping> macs = ParseApMacMappings(summary);
   if (!ExecuteShowCommand(domain, "show aps", &aps))
      return AP_UNKNOWN;
   std::unique_ptr<ObjectArray<AccessPointInfo>> list(ParseAccessPointList(aps, macs.empty() ? nullptr : &macs, nullptr));
   if (list == nullptr)
      return AP_UNKNOWN;
   for (const AccessPointInfo *ap : *list)
   {
      if (ap->macAddr.equals(macAddr))
         return ap->state;
   }
   return AP_UNKNOWN;
}


ObjectArray<WirelessStationInfo> *GetAccessPointWirelessStations(WirelessDomain *domain, uint32_t, const MacAddress &macAddr,
                                                                 const InetAddress &, const wchar_t *)
{
   std::unique_ptr<ObjectArray<WirelessStationInfo>> all(GetWirelessStations(domain));
   if (all == nullptr)
      return nullptr;
   auto list = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   for (const WirelessStationInfo *station : *all)
   {
      if ((macAddr.length() == 6) && (memcmp(station->bssid, macAddr.value(), 6) == 0))
         list->add(new WirelessStationInfo(*station));
   }
   return list;
}
} // namespace

WirelessControllerBridge g_arubaBridge = {GetAccessPoints, GetWirelessStations, GetAccessPointState, UnsupportedAccessPointMetric,
                                          GetAccessPointWirelessStations};
