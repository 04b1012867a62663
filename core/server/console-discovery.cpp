// SCAN: a manual probe of an address range, its replies printed or fed to
// active discovery.
#include "console-commands.h"

#include <ovcore-objects-netobj.h>
#include <ovcore-nodes-range-scan.h>

#include <ovinetaddr.h>
#include <ovtext.h>

// Turns a command line into a ScanRequest and runs the address scan it describes. ConsoleScan
// reads the two addresses first, lets ParseScanOptions fill in the rest, and calls ScanRange only
// when all of it was accepted, so bad input starts no scan. ScanRange hands replies to a callback,
// which is either active discovery or PrintReply. Zone and proxy both start at 0, and one command
// line can set only one of them.
struct ScanRequest
{
   InetAddress start;
   InetAddress end;
   int32_t zoneUIN;
   uint32_t proxyId;
   bool discovery;
};

// The response time is printed only for direct replies; a reply through a proxy names the proxy
// and its id instead.
static void PrintReply(ServerConsole *console, const InetAddress &address, const NetObj *proxy, uint32_t responseTime, const wchar_t *probe)
{
   String text = address.toString();
   if (proxy != nullptr)
      console->printf(L"   Reply from %ls to %ls probe via proxy %ls [%u]\n", text.cstr(), probe, proxy->getName(), proxy->getId());
   else
      console->printf(L"   Reply from %ls to %ls probe in %dms\n", text.cstr(), probe, static_cast<int>(responseTime));
}

static void ScanRange(const ScanRequest &request, ServerConsole *console)
{
   String start = request.start.toString();
   String end = request.end.toString();
   console->printf(L"Scanning address range %ls - %ls\n", start.cstr(), end.cstr());
   InetAddressListElement range(request.start, request.end, request.zoneUIN, request.proxyId);
   if (request.discovery)
   {
      // In this mode the replies go to discovery and PrintReply is not used, so this function
      // itself prints just the opening and closing lines.
      ScanAddressRange(range, ProcessActiveDiscoveryResponse);
   }
   else
   {
      // The callback holds the bare console pointer, so it must not be called after the console is
      // gone. The zone argument is accepted to fit the signature and ignored.
      ScanAddressRange(range, [console](const InetAddress &address, int32_t, const NetObj *proxy, uint32_t responseTime, const wchar_t *probe)
                       { PrintReply(console, address, proxy, responseTime, probe); });
   }
   console->printf(L"Address range %ls - %ls scan completed\n", start.cstr(), end.cstr());
}

// Tells a missing word from a malformed address and prints the matching message itself, so the
// caller only has to stop. On failure the output address must not be used.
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
      // A zone UIN is signed and a proxy id unsigned, both 32 bits wide. The 64-bit number holds
      // either range, and the limits make the casts below lossless.
      if (!ParseConsoleInteger(value, 0, zone ? INT32_MIN : 0, zone ? INT32_MAX : UINT32_MAX, &number))
         return false;
      if (zone)
         request->zoneUIN = static_cast<int32_t>(number);
      else
         request->proxyId = static_cast<uint32_t>(number);
      // Only DISCOVERY may follow the value, so "zone 5 proxy 7" is refused at the final check.
      ExtractWordW(p, word);
      if (word[0] == 0)
         return true;
      // With this minimum "zone 5 disc" is accepted and "zone 5 dis" is refused, while "d" on its
      // own is enough.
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
   // The second address is not parsed once the first has failed, so the operator sees one error,
   // for the start address first.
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
