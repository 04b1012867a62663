// What the four vendor bridges of the wireless controller bridge module
// share: the HTTP handle and request pattern, the domain's attributes and
// password, the per-domain session cache, the lenient JSON readings and the
// vendor tables themselves.
//
// Thread-safety: every function here may be called from any thread; the
// session cache takes its own mutex for each read or replacement.
#pragma once

#include <ovbytestream.h>
#include <ovsrv-wireless.h>

#include <curl/curl.h>
#include <jansson.h>

#include <cstdint>
#include <ctime>
#include <string>

class WirelessDomain;

#define WLANLINK_CURL_TAG L"wlanlink.curl"

// Data collection result codes the bridges answer.
#define WLANLINK_RESULT_SUCCESS 0
#define WLANLINK_RESULT_NOT_SUPPORTED 2
#define WLANLINK_RESULT_COLLECTION_ERROR 5

// A libcurl handle with the bridges' settings, writing the body into the
// stream and libcurl's error text into errorBuffer (CURL_ERROR_SIZE bytes);
// null (logged) when libcurl cannot make one.
CURL *CreateCurlHandle(ByteStream *response, char *errorBuffer);
// The total time-out of every transfer and of every wait for one, seconds.
long BridgeRequestTimeout();
void SetBridgeRequestTimeout(long seconds);

// The bridges' clock for cache ages, seconds since 1970: the system clock
// unless a test sets its own (null brings the system clock back).
time_t BridgeNow();
void SetBridgeClock(time_t (*clock)());

// Request headers and the handle that carries them, freed together.
class HttpRequest
{
 public:
   explicit HttpRequest(size_t bufferSize);
   ~HttpRequest();
   HttpRequest(const HttpRequest &) = delete;
   HttpRequest &operator=(const HttpRequest &) = delete;

   CURL *handle() const { return m_handle; }
   void addHeader(const char *line);
   // POSTs this UTF-8 text (copied by libcurl).
   void setBody(const char *body);
   // POSTs the document as compact JSON with its content type; the text
   // is wiped after libcurl copied it, as it may hold a password.
   void setJsonBody(json_t *body);
   // A login's transfer: true for status 200; a transfer error or another
   // status is logged on tag at level 5.
   bool performLogin(const wchar_t *tag);
   // False (logged on tag at level 4) when libcurl refuses the URL.
   bool setUrl(const char *url, const wchar_t *tag);
   // The transfer; its libcurl code, the HTTP status in *status (0 without
   // an answer). The body is in response().
   CURLcode perform(long *status);
   const char *errorText(CURLcode code) const;
   ByteStream &response() { return m_response; }
   // The body as JSON (null for an empty body or one that does not parse,
   // the latter logged on tag at level 4).
   json_t *parseResponse(const wchar_t *tag);

 private:
   ByteStream m_response;
   char m_errorBuffer[CURL_ERROR_SIZE];
   CURL *m_handle;
   curl_slist *m_headers = nullptr;
   curl_slist *m_routes = nullptr;
};

// Surrounding white space cut, "https://" put in front of a text that has no
// http or https scheme (in any case), trailing "/" removed.
std::string NormaliseBaseUrl(const std::string &url);
// A piece of a path or query, percent-encoded.
std::string EscapeUrlPart(const std::string &text);
// Whether the text may go into a request header: no CR, no LF.
bool IsHeaderSafe(const std::string &text);

// The domain's custom attribute as UTF-8 (empty when absent).
std::string ReadDomainAttribute(const WirelessDomain *domain, const wchar_t *name);
// The stored password decrypted with the login as key.
std::string DecryptDomainPassword(const std::string &login, const std::string &stored);

// What a controller handed out at login, per domain; empty means none.
std::string GetDomainSession(uint32_t domainId);
void SetDomainSession(uint32_t domainId, const std::string &value);
void ClearDomainSession(uint32_t domainId);

// A member read as a number: integers, strings in any base, true 1, false 0;
// anything else the default.
int64_t JsonNumber(json_t *object, const char *member, int64_t defaultValue = 0);
// A member read as text: only JSON strings count; empty otherwise.
std::string JsonText(json_t *object, const char *member);
bool JsonHasText(json_t *object, const char *member);
// The value at a "/"-separated path of the document written into the
// buffer: 0, or 2 when the path leads nowhere.
int ReadMetricFromDocument(json_t *document, const wchar_t *name, wchar_t *value, size_t size);
// A text of at most size - 1 characters into a wide buffer.
void CopyUtf8(wchar_t *buffer, size_t size, const std::string &text);
MacAddress ParseMacText(const std::string &text);
// The member's MAC address into the 6 bytes; left as it is when the text is none.
void CopyMacMember(uint8_t *to, json_t *object, const char *member);
// The address of the text; 0.0.0.0 when it is none.
InetAddress AddressOrZero(const std::string &text);
// The members a controller names a station's fields by.
struct StationMembers
{
   const char *mac;
   const char *ipAddress;
   const char *vlan;
   const char *bssid;
   const char *signal;
   const char *ssid;
};
// A new zeroed station with those members read (the SSID cut to 32 characters).
WirelessStationInfo *StationFromMembers(json_t *client, const StationMembers &members);
// A 6-byte address that is not all zeros.
bool IsUsableMac(const MacAddress &mac);

extern WirelessControllerBridge g_arubaBridge;
extern WirelessControllerBridge g_hfclBridge;
extern WirelessControllerBridge g_ruckusBridge;
extern WirelessControllerBridge g_unifiBridge;

// The metric operation of the bridges that offer none: always 2.
int UnsupportedAccessPointMetric(WirelessDomain *domain, uint32_t apIndex, const MacAddress &macAddr, const InetAddress &ipAddr,
                                 const wchar_t *serial, const wchar_t *name, wchar_t *value, size_t size);

WirelessControllerBridge *GetWirelessControllerBridge(const wchar_t *name);
void ShutdownBridges();
void HfclShutdown();
