// PING and TCPPING: reachability of an address from the server itself.
#include "console-commands.h"

#include <ovcore-kernel-configvars.h>
#include <ovping.h>
#include <ovtext.h>

// Tests from the server whether an address answers, by ICMP or by a TCP connection. Both handlers
// follow the same steps: check that the words are present, parse the address, probe, and translate
// the result code into one line of text. Input errors return before anything is sent.
static constexpr uint32_t CONSOLE_PING_TIMEOUT = 2000;    // milliseconds
static constexpr uint32_t CONSOLE_TCPPING_TIMEOUT = 1000; // milliseconds

int ConsolePing(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   if (word[0] == 0)
   {
      console->write(L"Usage: PING <address>\n");
      return CONSOLE_CONTINUE;
   }
   InetAddress address = InetAddress::parse(word);
   if (!address.isValid())
   {
      console->write(L"Invalid IP address\n");
      return CONSOLE_CONTINUE;
   }

   uint32_t rtt = 0;
   uint32_t result = IcmpPing(address, 1, CONSOLE_PING_TIMEOUT, &rtt, g_icmpPingSize, false);
   switch (result)
   {
   case ICMP_SUCCESS:
      console->printf(L"Success, RTT = %d ms\n", static_cast<int>(rtt));
      break;
   case ICMP_UNREACHABLE:
      console->write(L"Destination unreachable\n");
      break;
   case ICMP_TIMEOUT:
      console->write(L"Request timeout\n");
      break;
   case ICMP_RAW_SOCK_FAILED:
      console->write(L"Cannot create raw socket\n");
      break;
   case ICMP_API_ERROR:
      console->write(L"API error\n");
      break;
   // Result codes without a text of their own are shown as a number, so the operator still has
   // something to go by.
   default:
      console->printf(L"ERROR %d\n", static_cast<int>(result));
      break;
   }
   return CONSOLE_CONTINUE;
}

int ConsoleTcpPing(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t addressText[CONSOLE_WORD_SIZE], portText[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, addressText), portText);
   // Either word missing gives the usage text, before the address is parsed.
   if (addressText[0] == 0 || portText[0] == 0)
   {
      console->write(L"Usage: TCPPING <address> <port>\n");
      return CONSOLE_CONTINUE;
   }
   InetAddress address = InetAddress::parse(addressText);
   if (!address.isValid())
   {
      console->write(L"Invalid IP address\n");
      return CONSOLE_CONTINUE;
   }
   int64_t port;
   // The limits 1 to 65535 make the later cast to uint16_t lossless: 65536 would otherwise wrap to
   // 0.
   if (!ParseConsoleInteger(portText, 10, 1, 65535, &port))
   {
      console->write(L"Invalid port number\n");
      return CONSOLE_CONTINUE;
   }

   switch (TcpPing(address, static_cast<uint16_t>(port), CONSOLE_TCPPING_TIMEOUT))
   {
   case TCP_PING_SUCCESS:
      console->write(L"Success\n");
      break;
   case TCP_PING_SOCKET_ERROR:
      console->write(L"Socket error\n");
      break;
   case TCP_PING_TIMEOUT:
      console->write(L"Timeout\n");
      break;
   case TCP_PING_REJECT:
      console->write(L"Connection rejected\n");
      break;
   }
   return CONSOLE_CONTINUE;
}
