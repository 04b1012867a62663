// Database credentials from the secrets vault over HTTPS: a login by role and secret id, then
// the read of the secret, every text with a token or password in it wiped after use.
#include "ovlog.h"
#include "ovcurl.h"
#include "ovvault.h"
#include "ovstring.h"
#include "ovunicode.h"

#include <cstdio>
#include <curl/curl.h>
#include <jansson.h>
#include <openssl/crypto.h>
#include <string>

namespace
{
// Response bodies and request texts that carry tokens or credentials are
// wiped when released.
class SecretText : public std::string
{
public:
   using std::string::string;
   // Deleting the copy constructor also leaves the class without an implicit move constructor, so
   // a secret is handed on by pointer or reference and not by making a second SecretText.
   SecretText(const std::string &) = delete;
   ~SecretText()
   {
      if (!empty())
         OPENSSL_cleanse(data(), size());
   }
};

// Sends messages to the log, or to the terminal for command-line tools.
// Callers never pass secrets in the arguments.
class Reporter
{
   const wchar_t *m_tag;
   bool m_console;

public:
   Reporter(const wchar_t *tag, bool console) : m_tag((tag != nullptr) ? tag : L"vault"), m_console(console) {}

   void report(int16_t severity, const wchar_t *format, ...) const
   {
      va_list args;
      va_start(args, format);
      StringBuffer text;
      text.appendFormattedStringV(format, args);
      va_end(args);
      if (!m_console)
      {
         ovlog_write_tag(severity, m_tag, L"%ls", text.cstr());
         return;
      }
      const wchar_t *prefix = (severity == OVLOG_ERROR) ? L"ERROR: " : ((severity == OVLOG_WARNING) ? L"WARNING: " : L"");
      // Follow the orientation the program gave its standard output.
      if (fwide(stdout, 0) > 0)
      {
         fwprintf(stdout, L"%ls%ls\n", prefix, text.cstr());
      }
      else
      {
         // A stream with no orientation yet also comes here and becomes byte-oriented by this
         // printf. Wide and byte output cannot be mixed on one stream, hence the UTF-8 conversion.
         char *utf8 = text.getUTF8String();
         char *utf8Prefix = UTF8StringFromWideString(prefix);
         printf("%s%s\n", utf8Prefix, utf8);
         MemFree(utf8Prefix);
         MemFree(utf8);
      }
   }
};

// After HttpRequest returns true, status and body hold the answer; after false, error holds the
// reason and status is still 0.
struct HttpResult
{
   long status = 0;
   SecretText body;
   char error[CURL_ERROR_SIZE] = "";
};

// libcurl calls this for each piece of the body as it arrives, so the pieces are appended. A piece
// has no terminator, and returning less than its size would make libcurl abort the transfer.
size_t CollectBody(char *data, size_t size, size_t count, void *context)
{
   static_cast<SecretText *>(context)->append(data, size * count);
   return size * count;
}

// Sends a POST when postBody is given and a GET otherwise. True means only that an HTTP answer
// arrived: a 403 also returns true, with status 403, so callers test the status themselves.
// Redirects are not followed, so a 302 reaches them as a status too.
bool HttpRequest(const VaultDatabaseCredentialConfig &config, const std::string &url, const char *token, const SecretText *postBody,
                 HttpResult *result)
{
   InitializeLibCURL();
   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      strcpy(result->error, "cannot create HTTP client handle");
      return false;
   }
   struct curl_slist *headers = nullptr;
   SecretText tokenHeader;
   if (token != nullptr)
   {
      tokenHeader.append("X-Vault-Token: ").append(token);
      headers = curl_slist_append(headers, tokenHeader.c_str());
   }
   if (postBody != nullptr)
   {
      headers = curl_slist_append(headers, "Content-Type: application/json");
      // CURLOPT_POSTFIELDS keeps the pointer without copying the text, so the caller's body must
      // live until the transfer ends.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
   }
   curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
   curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
   // The timeout is in milliseconds; with zero or less, libcurl's default of no overall limit
   // stays in force.
   if (config.timeout > 0)
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(config.timeout));
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, config.tlsVerify ? 1L : 0L);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, config.tlsVerify ? 2L : 0L);
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result->body);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, result->error);

   CURLcode rc = curl_easy_perform(curl);
   // libcurl may leave the error buffer empty on a failure, and the general text for the result
   // code then takes its place.
   if (rc == CURLE_OK)
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result->status);
   else if (result->error[0] == 0)
      snprintf(result->error, sizeof(result->error), "%s", curl_easy_strerror(rc));
   curl_slist_free_all(headers);
   curl_easy_cleanup(curl);
   return rc == CURLE_OK;
}

// Text member of an object, or null.
const char *JsonString(json_t *object, const char *name)
{
   // Jansson's lookups accept null or a non-object and return null, so calls can be chained on a
   // response that failed to parse. The returned text belongs to the JSON document and is gone
   // after json_decref.
   json_t *value = json_object_get(object, name);
   return json_is_string(value) ? json_string_value(value) : nullptr;
}

bool Login(const VaultDatabaseCredentialConfig &config, const std::string &baseUrl, const Reporter &reporter, SecretText *token)
{
   json_t *request = json_pack("{s:s, s:s}", "role_id", config.appRoleId, "secret_id", config.appRoleSecretId);
   // json_pack returns null when an id is not valid UTF-8, and json_dumps then returns null as
   // well, so one check covers both.
   char *serialized = json_dumps(request, JSON_COMPACT);
   json_decref(request);
   if (serialized == nullptr)
   {
      reporter.report(OVLOG_ERROR, L"Cannot build vault login request (invalid characters in AppRoleId or AppRoleSecretId)");
      return false;
   }
   SecretText body(serialized);
   // This buffer holds the secret id too, and free would not clear it; the copy in body is wiped
   // by its destructor.
   OPENSSL_cleanse(serialized, strlen(serialized));
   free(serialized);

   HttpResult result;
   if (!HttpRequest(config, baseUrl + "/v1/auth/approle/login", nullptr, &body, &result))
   {
      reporter.report(OVLOG_ERROR, L"Vault login request to %s failed (%s)", baseUrl.c_str(), result.error);
      return false;
   }
   if (result.status != 200)
   {
      reporter.report(OVLOG_ERROR, L"Vault login rejected by %s (HTTP status %ld)", baseUrl.c_str(), result.status);
      return false;
   }
   json_t *response = json_loadb(result.body.data(), result.body.size(), 0, nullptr);
   const char *clientToken = JsonString(json_object_get(response, "auth"), "client_token");
   // An empty token counts as missing. The token is copied before json_decref, which frees the
   // text clientToken points to.
   bool ok = (clientToken != nullptr && *clientToken != 0);
   if (ok)
      token->assign(clientToken);
   else
      reporter.report(OVLOG_ERROR, L"Vault login response from %s carries no client token", baseUrl.c_str());
   json_decref(response);
   return ok;
}

// A key-value secret of the versioned engine nests its fields in data.data.
json_t *SecretFields(json_t *response)
{
   // {"data":{"data":{...},"metadata":{...}}} yields the inner object, {"data":{"username":...}}
   // the outer one. Asking for metadata as well keeps an unversioned secret that has an object
   // field named data from being unwrapped.
   json_t *data = json_object_get(response, "data");
   json_t *inner = json_object_get(data, "data");
   return (json_is_object(inner) && json_object_get(data, "metadata") != nullptr) ? inner : data;
}

bool CopyCredential(const char *utf8, wchar_t *buffer, size_t size)
{
   if (utf8_wchar_len(utf8, -1) >= size)
      return false;
   utf8_to_wchar(utf8, -1, buffer, size);
   return true;
}
} // namespace

// Returns false without a message when there is no configuration or its URL is empty; the failures
// after that point are reported. The output buffers are written only once the whole secret has
// been read and checked.
bool RetrieveDatabaseCredentialsFromVault(const VaultDatabaseCredentialConfig *config, wchar_t *login, size_t loginSize, wchar_t *password,
                                          size_t passwordSize, const wchar_t *logTag, bool consoleOutput)
{
   if (config == nullptr || config->url[0] == 0)
      return false;
   Reporter reporter(logTag, consoleOutput);
   if (config->appRoleId[0] == 0 || config->appRoleSecretId[0] == 0 || config->dbCredentialPath[0] == 0)
   {
      reporter.report(OVLOG_ERROR, L"Vault URL is set but AppRoleId, AppRoleSecretId or DBCredentialPath is missing");
      return false;
   }

   std::string baseUrl = config->url;
   // Slashes are trimmed here and at the start of the path, so that "host/" and "/db/app" join as
   // "host/v1/db/app".
   while (!baseUrl.empty() && baseUrl.back() == '/')
      baseUrl.pop_back();
   SecretText token;
   if (!Login(*config, baseUrl, reporter, &token))
      return false;

   const char *path = config->dbCredentialPath;
   while (*path == '/')
      path++;
   HttpResult result;
   if (!HttpRequest(*config, baseUrl + "/v1/" + path, token.c_str(), nullptr, &result))
   {
      reporter.report(OVLOG_ERROR, L"Vault request for secret %s failed (%s)", path, result.error);
      return false;
   }
   if (result.status != 200)
   {
      reporter.report(OVLOG_ERROR, L"Vault refused secret %s (HTTP status %ld)", path, result.status);
      return false;
   }

   json_t *response = json_loadb(result.body.data(), result.body.size(), 0, nullptr);
   json_t *fields = SecretFields(response);
   const char *secretLogin = JsonString(fields, "username");
   const char *secretPassword = JsonString(fields, "password");
   bool ok = false;
   if (response == nullptr)
   {
      reporter.report(OVLOG_ERROR, L"Vault answer for secret %s is not a JSON document", path);
   }
   else if (secretPassword == nullptr)
   {
      reporter.report(OVLOG_ERROR, L"Vault secret %s has no \"password\" field", path);
   }
   else if (utf8_wchar_len(secretPassword, -1) >= passwordSize ||
            (secretLogin != nullptr && utf8_wchar_len(secretLogin, -1) >= loginSize))
   {
      reporter.report(OVLOG_ERROR, L"Credentials in vault secret %s are too long", path);
   }
   else
   {
      // Both lengths were checked above, so a password that is too long cannot leave a new login
      // beside an old password. A missing or empty username keeps what the caller had in login.
      if (secretLogin != nullptr && *secretLogin != 0)
         CopyCredential(secretLogin, login, loginSize);
      CopyCredential(secretPassword, password, passwordSize);
      reporter.report(OVLOG_INFO, L"Database credentials retrieved from vault secret %s", path);
      ok = true;
   }
   json_decref(response);
   return ok;
}
