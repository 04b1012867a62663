// The sanitized form of a web service definition and the URL pieces it and
// the update's credential check need. Credentials hide in more places than
// the password: the bearer token in the login, header values, the URL's
// userinfo and its query parameters; none of them may reach the model.
#include "websvc.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace
{
const char MASK[] = "***";

// Has to stay equal to the position of "bearer" in WEB_SERVICE_AUTH_TYPE_NAMES, since the
// definition's JSON holds the type as that code.
const int BEARER_AUTH_TYPE = 4;
// Compared with lower-cased names, so each part must itself be written in lower case.
const char *const CREDENTIAL_NAME_PARTS[] = {"auth", "token", "key", "secret", "password", "cookie"};

// Pairs one bit of the "flags" number with the boolean member that replaces it in the sanitized
// form.
struct FlagMember
{
   const char *name;
   uint32_t bit;
};
const FlagMember FLAG_MEMBERS[] = {{"verifyCertificate", 0x1}, {"verifyHost", 0x2}, {"followLocation", 0x8}, {"forcePlainTextParser", 0x4}};

// The conversion to unsigned char is needed because tolower is undefined for negative values,
// which bytes of UTF-8 text can have as plain char.
std::string LowerCase(std::string text)
{
   std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
   return text;
}

// Matches parts anywhere in the name: "X-Api-Key" is caught by "key" and "Authorization" by
// "auth". Harmless names such as "monkey" match too, which costs only a hidden value.
bool IsCredentialName(const std::string &name)
{
   std::string lower = LowerCase(name);
   for (const char *part : CREDENTIAL_NAME_PARTS)
      if (lower.find(part) != std::string::npos)
         return true;
   return false;
}

// The digit's value from 0 to 15 in either letter case, or -1 for any other character.
int HexDigit(char c)
{
   if ((c >= '0') && (c <= '9'))
      return c - '0';
   c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
   return ((c >= 'a') && (c <= 'f')) ? c - 'a' + 10 : -1;
}

// "api%5Fkey" and "api+key" name the same parameter a server reads.
std::string PercentDecoded(const std::string &text)
{
   std::string decoded;
   for (size_t i = 0; i < text.size(); i++)
   {
      // An escape is decoded only when two hex digits follow; a stray "%" as in "50%" or "%zz" is
      // kept as it stands. For "%5F" the digits 5 and 15 give 5 * 16 + 15 = 95, an underscore.
      if ((text[i] == '%') && (i + 2 < text.size()) && (HexDigit(text[i + 1]) >= 0) && (HexDigit(text[i + 2]) >= 0))
      {
         decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
         i += 2;
      }
      else
      {
         decoded += (text[i] == '+') ? ' ' : text[i];
      }
   }
   return decoded;
}

// Where the authority begins: after "scheme://", or at the start of a URL
// without a scheme.
size_t AuthorityStart(const std::string &url)
{
   size_t separator = url.find("://");
   if ((separator == std::string::npos) || (url.find_first_of("/?#") < separator))
      return 0;
   return separator + 3;
}

size_t AuthorityEnd(const std::string &url, size_t start)
{
   size_t end = url.find_first_of("/?#", start);
   return (end != std::string::npos) ? end : url.size();
}

// Where the host begins: after the userinfo's last "@", if there is one.
size_t HostStart(const std::string &url, size_t start, size_t end)
{
   // Searching backwards from the end of the authority finds the last "@", so a password that
   // contains one is still counted as userinfo, while an "@" in the path is out of reach.
   size_t at = url.rfind('@', (end > 0) ? end - 1 : 0);
   return ((at != std::string::npos) && (at >= start) && (at < end)) ? at + 1 : start;
}

std::string MaskUserinfoPassword(const std::string &url)
{
   size_t start = AuthorityStart(url);
   size_t end = AuthorityEnd(url, start);
   size_t hostStart = HostStart(url, start, end);
   if (hostStart == start)
      return url;
   size_t colon = url.find(':', start);
   // With hostStart - 1 being the "@", this leaves the URL alone when the password is empty, or
   // when the first colon comes after the "@" and so introduces a port.
   if ((colon == std::string::npos) || (colon + 1 >= hostStart - 1))
      return url;
   return url.substr(0, colon + 1) + MASK + url.substr(hostStart - 1);
}

std::string MaskQueryCredentials(const std::string &url)
{
   size_t authorityEnd = AuthorityEnd(url, AuthorityStart(url));
   size_t fragment = url.find('#', authorityEnd);
   size_t queryEnd = (fragment != std::string::npos) ? fragment : url.size();
   size_t query = url.find('?', authorityEnd);
   // A "?" behind the "#" is part of the fragment, so such a URL has no query.
   if ((query == std::string::npos) || (query > queryEnd))
      return url;
   std::string masked = url.substr(0, query + 1);
   size_t position = query + 1;
   while (position <= queryEnd)
   {
      size_t next = url.find_first_of("&;", position);
      size_t end = ((next == std::string::npos) || (next > queryEnd)) ? queryEnd : next;
      std::string parameter = url.substr(position, end - position);
      size_t equals = parameter.find('=');
      // The name is decoded only for the comparison; the output keeps its original spelling. A
      // parameter without "=" is copied unchanged.
      if ((equals != std::string::npos) && IsCredentialName(PercentDecoded(parameter.substr(0, equals))))
         parameter = parameter.substr(0, equals + 1) + MASK;
      masked += parameter;
      if (end < queryEnd)
         masked += url[end];
      // Steps over the separator. After the last parameter end equals queryEnd, so this passes it
      // and ends the loop.
      position = end + 1;
   }
   return masked + url.substr(queryEnd);
}

// The parts that decide where a request goes, normalized so that two spellings of one destination
// compare equal.
struct UrlDestination
{
   std::string scheme;
   std::string host;
   std::string port;
};

std::string DefaultPort(const std::string &scheme)
{
   if (scheme == "http")
      return "80";
   if (scheme == "https")
      return "443";
   return std::string();
}

UrlDestination DestinationOf(const std::string &url)
{
   UrlDestination destination;
   size_t start = AuthorityStart(url);
   // AuthorityStart returns 0 only for a URL without a scheme; otherwise it is 3 past the scheme's
   // end.
   if (start > 0)
      destination.scheme = LowerCase(url.substr(0, start - 3));
   size_t end = AuthorityEnd(url, start);
   std::string hostPort = url.substr(HostStart(url, start, end), end - HostStart(url, start, end));
   // An IPv6 literal keeps its colons inside the brackets.
   size_t hostEnd = (!hostPort.empty() && (hostPort[0] == '[')) ? hostPort.find(']') : std::string::npos;
   // For "[::1]:8080" the search starts at the bracket on 4 and finds the port's colon on 5; for
   // other hosts it starts at 0.
   size_t colon = hostPort.find(':', (hostEnd != std::string::npos) ? hostEnd : 0);
   destination.host = LowerCase(hostPort.substr(0, colon));
   destination.port = (colon != std::string::npos) ? hostPort.substr(colon + 1) : std::string();
   if (destination.port.empty())
      destination.port = DefaultPort(destination.scheme);
   return destination;
}

// A member that is missing or not an integer is read as code 0 and gets the table's first name.
void ReplaceCodeByName(json_t *definition, const char *member, const char *const *names, size_t count)
{
   json_t *value = json_object_get(definition, member);
   json_object_set_new(definition, member,
                       json_string(WebServiceCodeName(names, count, json_is_integer(value) ? json_integer_value(value) : 0)));
}

// Expects an array of objects with "name" and "value"; the name stays readable and only the value
// is replaced.
void MaskCredentialHeaders(json_t *headers)
{
   size_t index;
   json_t *header;
   json_array_foreach(headers, index, header)
   {
      const char *name = json_string_value(json_object_get(header, "name"));
      if ((name != nullptr) && IsCredentialName(name))
         json_object_set_new(header, "value", json_string(MASK));
   }
}
} // namespace

// The position of a name is its stored code, here and in the table below. Both directions rely on
// it, so reordering entries would change the meaning of existing definitions.
const char *const WEB_SERVICE_METHOD_NAMES[WEB_SERVICE_METHOD_COUNT] = {"GET", "POST", "PUT", "DELETE", "PATCH"};
const char *const WEB_SERVICE_AUTH_TYPE_NAMES[WEB_SERVICE_AUTH_TYPE_COUNT] = {"none",   "basic", "digest", "ntlm",
                                                                              "bearer", "any",   "anysafe"};

// Any code outside the table falls back to the first name: among the methods 3 gives "DELETE",
// while 9 and -1 give "GET". The table must therefore have at least one entry.
const char *WebServiceCodeName(const char *const *names, size_t count, int64_t code)
{
   return ((code >= 1) && (static_cast<uint64_t>(code) < count)) ? names[code] : names[0];
}

std::string MaskUrlCredentials(const std::string &url)
{
   return MaskQueryCredentials(MaskUserinfoPassword(url));
}

// A change of path, query or user name keeps the destination. A URL without a scheme differs from
// the same host with one, because the empty scheme is compared too.
bool IsSameUrlDestination(const std::string &first, const std::string &second)
{
   UrlDestination a = DestinationOf(first), b = DestinationOf(second);
   return (a.scheme == b.scheme) && (a.host == b.host) && (a.port == b.port);
}

// Rewrites the object in place and must run once per form: a second pass would find the codes
// already replaced by names and the password and flags gone, and so report "none", "GET" and false
// throughout.
void SanitizeWebServiceJson(json_t *definition)
{
   json_t *password = json_object_get(definition, "password");
   // Worked out before the deletions below, because the borrowed password value may be released
   // with its member.
   bool passwordConfigured =
       (json_is_string(password) && (json_string_length(password) > 0)) || json_is_true(json_object_get(definition, "passwordSet"));
   json_object_del(definition, "password");
   json_object_del(definition, "passwordSet");

   json_t *authType = json_object_get(definition, "authType");
   // Read while authType is still a number, since the next call turns it into a name. For a bearer
   // definition the login is the token and gets masked; for the other types it stays visible.
   bool bearer = json_is_integer(authType) && (json_integer_value(authType) == BEARER_AUTH_TYPE);
   ReplaceCodeByName(definition, "authType", WEB_SERVICE_AUTH_TYPE_NAMES, WEB_SERVICE_AUTH_TYPE_COUNT);
   if (bearer)
      json_object_set_new(definition, "login", json_string(MASK));
   ReplaceCodeByName(definition, "httpRequestMethod", WEB_SERVICE_METHOD_NAMES, WEB_SERVICE_METHOD_COUNT);

   const char *url = json_string_value(json_object_get(definition, "url"));
   if (url != nullptr)
      json_object_set_new(definition, "url", json_string(MaskUrlCredentials(url).c_str()));
   MaskCredentialHeaders(json_object_get(definition, "headers"));

   json_t *flagsMember = json_object_get(definition, "flags");
   uint32_t flags = json_is_integer(flagsMember) ? static_cast<uint32_t>(json_integer_value(flagsMember)) : 0;
   json_object_del(definition, "flags");
   json_object_set_new(definition, "passwordConfigured", json_boolean(passwordConfigured));
   // Each known bit becomes a named boolean, and the raw number is dropped.
   for (const FlagMember &flag : FLAG_MEMBERS)
      json_object_set_new(definition, flag.name, json_boolean((flags & flag.bit) != 0));
}
