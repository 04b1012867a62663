// SCAN: a manual probe of an address range, optionally feeding active
// discovery.
#include "console-commands.h"
#include "ovcore-nodes-active-discovery.h"
#include "ovcore-nodes-node.h"

#include <ovinetaddr.h>
#include <ovsrvconsole.h>
#include <ovtext.h>

struct ScanRequest
{
   InetAddress start;
   InetAddress end;
   int32_t zoneUIN;
   uint32_t proxyId;
   bool discovery;
};

static void PrintScanReply(const InetAddress &address, int32_t, const Node *proxy, uint32_t rttMs, const wchar_t *protocol,
                           ServerConsole *console, void *)
{
   wchar_t text[64];
   address.toString(text);
   if (proxy != nullptr)
      console->printf(L" Reply from %ls to %ls probe via proxy %ls [%u]\n", text, protocol, proxy->getName(), proxy->getId());
   else
      console->printf(L" Reply from %ls to %ls probe in %ums\n", text, protocol, rttMs);
}

// Runs in the console's thread until the range is done.
static void ScanRange(const ScanRequest &request, ServerConsole *console)
{
   InetAddressListElement range(request.start, request.end, request.zoneUIN, request.proxyId);
   ScanAddressRange(range, request.discovery ? ProcessActiveDiscoveryResponse : PrintScanReply, console, nullptr);
}

static bool ParseScanAddress(const wchar_t *text, const wchar_t *missingMessage, InetAddress *address, ServerConsole *console)
{
   if (text[0] == 0)
   {
      console->write(missingMessage);
      return false;
   }
   *address = InetAddress::parse(text);
   if (!address->isValid())
   {
      console->write(L"Invalid address\n");
      return false;
   }
   return true;
}

// [ZONE <uin> | PROXY <id>] [DISCOVERY]: alone DISCOVERY may be cut to one
// letter, after a zone or proxy it needs four.
static bool ParseScanOptions(const wchar_t *p, ScanRequest *request)
{
   wchar_t word[CONSOLE_WORD_SIZE], value[CONSOLE_WORD_SIZE];
   p = ExtractWordW(p, word);
   if (word[0] == 0)
      return true;
   int discoveryMinLength = 1;
   bool zone = IsCommand(L"ZONE", word, 1);
   if (zone || IsCommand(L"PROXY", word, 1))
   {
      p = ExtractWordW(p, value);
      int64_t number;
      if (!ParseConsoleInteger(value, 0, zone ? INT32_MIN : 0, zone ? INT32_MAX : UINT32_MAX, &number))
         return false;
      if (zone)
         request->zoneUIN = static_cast<int32_t>(number);
      else
         request->proxyId = static_cast<uint32_t>(number);
      ExtractWordW(p, word);
      if (word[0] == 0)
         return true;
      discoveryMinLength = 4;
   }
   if (!IsCommand(L"DISCOVERY", word, discoveryMinLength))
      return false;
   request->discovery = true;
   return true;
}

int ConsoleScan(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t startText[CONSOLE_WORD_SIZE], endText[CONSOLE_WORD_SIZE];
   const wchar_t *options = ExtractWordW(ExtractWordW(arguments, startText), endText);
   ScanRequest request{InetAddress(), InetAddress(), 0, 0, false};
   if (!ParseScanAddress(startText, L"Start address missing\n", &request.start, console) ||
       !ParseScanAddress(endText, L"End address missing\n", &request.end, console))
      return CONSOLE_CONTINUE;
   if (!ParseScanOptions(options, &request))
   {
      console->write(L"Invalid parameter\n");
      return CONSOLE_CONTINUE;
   }
   ScanRange(request, console);
   return CONSOLE_CONTINUE;
}
