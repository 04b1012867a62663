// The build facts that SHOW VERSION and "orvaned -v" print alike: the
// protocol versions the server speaks, its ciphers and the compiler.
#include "ovcore-server.h"

#include <ovcp-crypto.h>
#include <ovcp.h>
#include <ovstring.h>

static const int CLIENT_PROTOCOL_VERSION_BASE = 62;
static const int CLIENT_PROTOCOL_VERSION_ALARMS = 1;
static const int CLIENT_PROTOCOL_VERSION_FULL = 60;

#ifdef __clang__
#define COMPILER_TEXT __VERSION__ // names the compiler itself
#else
#define COMPILER_TEXT "GCC " __VERSION__
#endif

String GetServerBuildInfo()
{
   String ciphers = OVCPGetSupportedCiphersAsText();
   StringBuffer text;
   text.appendFormattedString(L"OVCP: %d.%d.%d.%d (%ls)\n", OVCP_VERSION, CLIENT_PROTOCOL_VERSION_BASE, CLIENT_PROTOCOL_VERSION_ALARMS,
                              CLIENT_PROTOCOL_VERSION_FULL, ciphers.isEmpty() ? L"NO ENCRYPTION" : ciphers.cstr());
   text.appendFormattedString(L"Built with: %s\n", COMPILER_TEXT);
   return String(text);
}
