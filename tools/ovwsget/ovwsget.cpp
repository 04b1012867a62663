// ovwsget: has an agent query a web service and prints the values that the
// given paths extract from the answer.
//
// The password can stay out of the process list: without -P it is taken
// from ORVANE_WEBSVC_PASSWORD, or from the first line of the file that
// ORVANE_WEBSVC_PASSWORD_FILE names.
#include <agent-tool-common.h>

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-tool.h>
#include <ovsrv-web-service.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovthread.h>

#include <cwchar>
#include <string>

#define CREDENTIAL_SIZE 128
#define HEADER_SIZE 1024

namespace
{
struct WebQuerySettings
{
   WebServiceAuthType authType = WebServiceAuthType::NONE;
   bool verifyCertificate = true;
   bool verifyHost = true;
   std::wstring requestData;
   bool hasRequestData = false;
   bool followLocation = false;
   StringMap headers;
   long interval = 0;
   bool listMode = false;
   HttpRequestMethod method = HttpRequestMethod::GET;
   String login;
   String password;
   long retentionTime = 60;
   bool textParsing = false;
};

WebQuerySettings s_web;

const wchar_t *s_usage = L"Usage: ovwsget [<options>] <host> <URL> <path> [<path> ...]\n"
                         L"\n"
                         L"Tool specific options:\n"
                         L"   -a auth      : HTTP authentication type. Valid methods are \"none\", \"basic\", \"digest\",\n"
                         L"                  \"ntlm\", \"bearer\", \"any\", or \"anysafe\". Default is \"none\".\n"
                         L"   -c           : Do not verify service certificate.\n"
                         L"   -C           : Do not verify certificate's name against host.\n"
                         L"   -d data      : Request data.\n"
                         L"   -F           : Follow location header that the server sends as part of a 3xx response.\n"
                         L"   -H header    : HTTP header (can be used multiple times).\n"
                         L"   -i seconds   : Query service continuously with given interval.\n"
                         L"   -l           : Requested parameter is a list.\n"
                         L"   -m method    : HTTP request method. Valid methods are GET, POST, PUT, PATCH, DELETE.\n"
                         L"   -L login     : Web service login name.\n"
                         L"   -P passwod   : Web service password.\n"
                         L"   -r seconds   : Cache retention time.\n"
                         L"   -t           : Use text parsing.\n";

const CodeLookupElement s_authTypes[] = { { 0, L"none" }, { 1, L"basic" }, { 2, L"digest" }, { 3, L"ntlm" }, { 4, L"bearer" },
                                          { 5, L"any" },  { 6, L"anysafe" }, { 0, nullptr } };
const CodeLookupElement s_methods[] = { { 0, L"GET" }, { 1, L"POST" }, { 2, L"PUT" }, { 3, L"DELETE" }, { 4, L"PATCH" }, { 0, nullptr } };

bool ParseWholeNumber(const wchar_t *text, long *value)
{
   wchar_t *end;
   *value = wcstol(text, &end, 10);
   return (*text != 0) && (*end == 0);
}

void AddHeader(const wchar_t *argument)
{
   std::wstring text(argument, wcsnlen(argument, HEADER_SIZE - 1));
   size_t colon = text.find(L':');
   if (colon == std::wstring::npos)
   {
      s_web.headers.set(text.c_str(), L"");
      return;
   }
   size_t value = text.find_first_not_of(L" \t", colon + 1);
   s_web.headers.set(text.substr(0, colon).c_str(), (value == std::wstring::npos) ? L"" : text.c_str() + value);
}

// One of the table's names, ignoring case.
template <typename T> bool ParseNamedCode(const wchar_t *argument, const CodeLookupElement *names, const wchar_t *errorFormat, T *target)
{
   int32_t code = CodeFromText(argument, names, -1);
   if (code < 0)
   {
      WriteToTerminalEx(errorFormat, argument);
      return false;
   }
   *target = static_cast<T>(code);
   return true;
}

String Credential(const wchar_t *text)
{
   return String(text, wcsnlen(text, CREDENTIAL_SIZE - 1));
}

bool ParseOption(int option, const wchar_t *argument)
{
   long number;
   switch (option)
   {
      case 'a':
         return ParseNamedCode(argument, s_authTypes, L"Invalid authentication method \"%ls\"\n", &s_web.authType);
      case 'c': s_web.verifyCertificate = false; return true;
      case 'C': s_web.verifyHost = false; return true;
      case 'd':
         s_web.requestData = argument;
         s_web.hasRequestData = true;
         return true;
      case 'F': s_web.followLocation = true; return true;
      case 'H': AddHeader(argument); return true;
      case 'i':
         if (!ParseWholeNumber(argument, &number) || (number < 1))
         {
            WriteToTerminalEx(L"Invalid interval \"%ls\"\n", argument);
            return false;
         }
         s_web.interval = number;
         return true;
      case 'l': s_web.listMode = true; return true;
      case 'm':
         return ParseNamedCode(argument, s_methods, L"Invalid HTTP request method \"%ls\"\n", &s_web.method);
      case 'L': s_web.login = Credential(argument); return true;
      case 'P': s_web.password = Credential(argument); return true;
      case 'r':
         if (!ParseWholeNumber(argument, &number) || (number == 0))
         {
            WriteToTerminalEx(L"Invalid retention time \"%ls\"\n", argument);
            return false;
         }
         s_web.retentionTime = number;
         return true;
      case 't': s_web.textParsing = true; return true;
      default: return true;
   }
}

const wchar_t *OrNull(const String &text)
{
   return text.isEmpty() ? nullptr : text.cstr();
}

uint32_t QueryOnce(AgentConnection *connection, const wchar_t *url, const StringList &paths)
{
   // In milliseconds, as the request carries it: the agent gives up on the
   // service half a second before this side stops waiting for the agent.
   uint32_t timeout = connection->getCommandTimeout() - 500;
   const wchar_t *data = s_web.hasRequestData ? s_web.requestData.c_str() : nullptr;
   uint32_t retention = static_cast<uint32_t>(s_web.retentionTime);
   if (s_web.listMode)
   {
      StringList values;
      uint32_t rcc = connection->queryWebServiceList(url, s_web.method, data, timeout, retention, OrNull(s_web.login), OrNull(s_web.password),
                                                     s_web.authType, s_web.headers, paths.get(0), s_web.verifyCertificate, s_web.verifyHost,
                                                     s_web.followLocation, s_web.textParsing, &values);
      for (int i = 0; (rcc == ERR_SUCCESS) && (i < values.size()); i++)
         WriteToTerminalEx(L"%ls\n", values.get(i));
      return rcc;
   }
   StringMap values;
   uint32_t rcc = connection->queryWebServiceParameters(url, s_web.method, data, timeout, retention, OrNull(s_web.login), OrNull(s_web.password),
                                                        s_web.authType, s_web.headers, paths, s_web.verifyCertificate, s_web.verifyHost,
                                                        s_web.followLocation, s_web.textParsing, &values);
   if (rcc == ERR_SUCCESS)
   {
      StringList keys = values.keys();
      for (int i = 0; i < keys.size(); i++)
         WriteToTerminalEx(L"%ls = %ls\n", keys.get(i), values.get(keys.get(i)));
   }
   return rcc;
}

int Execute(AgentConnection *connection, int argc, wchar_t **argv, int host)
{
   if (!ReadServerToolSecret("ORVANE_WEBSVC_PASSWORD", "ORVANE_WEBSVC_PASSWORD_FILE", &s_web.password))
      return 1;
   s_web.password = Credential(s_web.password.cstr());
   const wchar_t *url = argv[host + 1];
   uint32_t rcc;
   while (true)
   {
      StringList paths;
      for (int i = host + 2; i < argc; i++)
         paths.add(argv[i]);
      rcc = QueryOnce(connection, url, paths);
      if (rcc != ERR_SUCCESS)
         PrintAgentError(rcc);
      fflush(stdout);
      if (s_web.interval == 0)
         break;
      ThreadSleep(static_cast<uint32_t>(s_web.interval));
   }
   return (rcc == ERR_SUCCESS) ? 0 : 1;
}
}

int main(int argc, char *argv[])
{
   return RunAgentTool(argc, argv, L"Web Service Query Tool", s_usage, "a:cCd:FH:i:lm:L:P:r:t", ParseOption, [](int count) { return count < 3; },
                       [](AgentConnection *connection, int argc, wchar_t **argv, int host, EVP_PKEY *) { return Execute(connection, argc, argv, host); });
}
