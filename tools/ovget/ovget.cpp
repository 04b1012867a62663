// ovget: asks one agent for metric values, lists, tables, its configuration,
// file details, its metric catalogue, a screenshot, its clock, its user
// sessions or the state of a network service it checks.
#include "ovget.h"

#include <agent-tool-common.h>

#include <ovsrv-agent-connection.h>
#include <ovsrv-tool.h>
#include <ovterminal.h>
#include <ovthread.h>

#include <cwchar>
#include <cwctype>
#include <unistd.h>

QuerySettings g_query;

static const wchar_t *s_usage =
   L"Usage: ovget [<options>] <host> [<parameter> [<parameter> ...]]\n"
   L"Tool specific options are:\n"
   L"   -b           : Batch mode - get all parameters listed on command line.\n"
   L"   -c           : Get agent's effective configuration\n"
   L"   -C           : Get agent's configuration file\n"
   L"   -d delimiter : Print table content as delimited text.\n"
   L"   -E           : Take screenshot. First parameter is file name, second (optional) is session name.\n"
   L"   -f           : Do not try lists and tables if requested metric does not exist.\n"
   L"   -F           : Get information about given file set. Each parameter is separate file name.\n"
   L"   -i seconds   : Get specified parameter(s) continuously with given interval.\n"
   L"   -I           : Get list of supported parameters.\n"
   L"   -l           : Requested parameter is a list.\n"
   L"   -n           : Show parameter's name in result.\n"
   L"   -N addr      : Check state of network service at given address.\n"
   L"   -o proto     : Protocol number to be used for service check.\n"
   L"   -P port      : Network service port (to be used wth -N option).\n"
   L"   -r string    : Service check request string.\n"
   L"   -R string    : Service check expected response string.\n"
   L"   -t type      : Set type of service to be checked.\n"
   L"                  Possible types are: custom, ssh, pop3, smtp, ftp, http, https, telnet.\n"
   L"   -T           : Requested parameter is a table.\n"
   L"   -U           : Get list of active user sessions.\n"
   L"   -Y           : Read remote system time.\n";

// A whole decimal number within the limits.
static bool ParseNumber(const wchar_t *text, long minimum, long maximum, long *value)
{
   wchar_t *end;
   *value = wcstol(text, &end, 10);
   return (*text != 0) && (*end == 0) && (*value >= minimum) && (*value <= maximum);
}

static bool IsUsableServiceAddress(const InetAddress &address)
{
   if (!address.isValid() || address.isAnyLocal() || address.isLoopback() || address.isLinkLocal())
      return false;
   if (address.getFamily() == AF_INET)
      return address.getAddressV4() < 0xE0000000;
   return address.getAddressV6()[0] != 0xFF;
}

static bool ParseServiceType(const wchar_t *text)
{
   static const wchar_t *names[] = { L"custom", L"ssh", L"pop3", L"smtp", L"ftp", L"http", L"https", L"telnet" };
   bool numeric = (*text != 0);
   for (const wchar_t *p = text; *p != 0; p++)
      numeric = numeric && iswdigit(*p);
   if (numeric)
   {
      g_query.serviceType = static_cast<int>(wcstol(text, nullptr, 10));
      return true;
   }
   for (int i = 0; i < 8; i++)
   {
      if (wcscasecmp(text, names[i]) == 0)
      {
         g_query.serviceType = i;
         return true;
      }
   }
   WriteToTerminalEx(L"Invalid service type \"%ls\"\n", text);
   return false;
}

static bool ParseUnsigned16(const wchar_t *text, uint16_t *target, const wchar_t *errorFormat)
{
   long value;
   if (!ParseNumber(text, 0, 65535, &value))
   {
      WriteToTerminalEx(errorFormat, text);
      return false;
   }
   *target = static_cast<uint16_t>(value);
   return true;
}

static void CopyServiceText(wchar_t *target, const wchar_t *text)
{
   wcsncpy(target, text, SERVICE_TEXT_SIZE - 1);
   target[SERVICE_TEXT_SIZE - 1] = 0;
}

static bool ParseOption(int option, const wchar_t *argument)
{
   switch (option)
   {
      case 'b':
         g_query.batch = true;
         g_query.noFallback = true;
         return true;
      case 'c': g_query.mode = QueryMode::EffectiveConfig; return true;
      case 'C': g_query.mode = QueryMode::ConfigFile; return true;
      case 'E': g_query.mode = QueryMode::Screenshot; return true;
      case 'F': g_query.mode = QueryMode::FileSetInfo; return true;
      case 'I': g_query.mode = QueryMode::Catalogue; return true;
      case 'U': g_query.mode = QueryMode::UserSessions; return true;
      case 'Y': g_query.mode = QueryMode::RemoteTime; return true;
      case 'd':
         g_query.delimiter = argument[0];
         return true;
      case 'f':
         g_query.noFallback = true;
         return true;
      case 'i':
         if (!ParseNumber(argument, 1, 0x7FFFFFFF, &g_query.interval))
         {
            WriteToTerminalEx(L"Invalid interval \"%ls\"\n", argument);
            return false;
         }
         return true;
      case 'l':
      case 'T':
         g_query.mode = (option == 'l') ? QueryMode::List : QueryMode::Table;
         g_query.noFallback = true;
         return true;
      case 'n':
         g_query.showName = true;
         return true;
      case 'N':
         g_query.mode = QueryMode::ServiceCheck;
         g_query.serviceAddress = InetAddress::parse(argument);
         if (!IsUsableServiceAddress(g_query.serviceAddress))
         {
            WriteToTerminalEx(L"Invalid IP address \"%ls\"\n", argument);
            return false;
         }
         return true;
      case 'o':
         return ParseUnsigned16(argument, &g_query.serviceProtocol, L"Invalid protocol number \"%ls\"\n");
      case 'P':
         return ParseUnsigned16(argument, &g_query.servicePort, L"Invalid port number \"%ls\"\n");
      case 'r':
         CopyServiceText(g_query.serviceRequest, argument);
         return true;
      case 'R':
         CopyServiceText(g_query.serviceResponse, argument);
         return true;
      case 't':
         return ParseServiceType(argument);
      default:
         return true;
   }
}

static int MinimumArguments(QueryMode mode)
{
   switch (mode)
   {
      case QueryMode::FileSetInfo:
      case QueryMode::Metric:
      case QueryMode::List:
      case QueryMode::Screenshot:
      case QueryMode::Table:
         return 2;
      default:
         return 1;
   }
}

static int Execute(AgentConnection *connection, int argc, wchar_t **argv, int host)
{
   int result;
   do
   {
      result = RunQueryPass(connection, argc - host - 1, &argv[host + 1]);
      if (g_query.interval > 0)
         ThreadSleep(static_cast<uint32_t>(g_query.interval));
   } while (g_query.interval > 0);
   return result;
}

int main(int argc, char *argv[])
{
   return RunAgentTool(argc, argv, L"Agent Query Tool", s_usage, "bcCd:EfFi:IlnN:o:P:r:R:t:TUY", ParseOption,
                       [](int count) { return count < MinimumArguments(g_query.mode); },
                       [](AgentConnection *connection, int argc, wchar_t **argv, int host, EVP_PKEY *) { return Execute(connection, argc, argv, host); });
}
