// netconf.ovs: the subagent's descriptor, settings, init and shutdown, the
// libssh thread callbacks, and the two metrics that test a device and list
// its capabilities.
#include "netconf.h"

#include <ovversion.h>
#include <ovagent.h>
#include <ovconfig.h>
#include <ovcp-codes.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovstrlist.h>
#include <ovsubagent.h>

#include <libssh/callbacks.h>

#include <pthread.h>

NetconfSettings g_netconfSettings;

namespace
{
int SshMutexInit(void **lock)
{
   *lock = new Mutex();
   return 0;
}

int SshMutexDestroy(void **lock)
{
   delete static_cast<Mutex *>(*lock);
   *lock = nullptr;
   return 0;
}

int SshMutexLock(void **lock)
{
   static_cast<Mutex *>(*lock)->lock();
   return 0;
}

int SshMutexUnlock(void **lock)
{
   static_cast<Mutex *>(*lock)->unlock();
   return 0;
}

unsigned long SshThreadId()
{
   return static_cast<unsigned long>(pthread_self());
}

ssh_threads_callbacks_struct s_sshThreadCallbacks = { "orvane", SshMutexInit, SshMutexDestroy, SshMutexLock, SshMutexUnlock, SshThreadId };

bool InitNetconfSubagent(Config *config)
{
   g_netconfSettings = NetconfSettings();
   OV_CFG_TEMPLATE settings[] = {
      { L"CacheExpirationTime", CT_ULONG, 0, 0, &g_netconfSettings.cacheExpirationTime, nullptr },
      { L"ConnectTimeout", CT_ULONG, 0, 0, &g_netconfSettings.connectTimeout, nullptr },
      { L"KnownHostsFile", CT_UTF8_STRING, sizeof(g_netconfSettings.knownHostsFile), 0, g_netconfSettings.knownHostsFile, nullptr },
      { L"RequestTimeout", CT_ULONG, 0, 0, &g_netconfSettings.requestTimeout, nullptr },
      { L"SessionIdleTimeout", CT_ULONG, 0, 0, &g_netconfSettings.sessionIdleTimeout, nullptr },
      { L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr },
   };
   if (!config->parseTemplate(L"NETCONF", settings))
      return false;
   ssh_threads_set_callbacks(&s_sshThreadCallbacks);
   ssh_init();
   ovlog_debug_tag(NETCONF_DEBUG_TAG, 2, L"Using libssh version %hs", ssh_version(0));
   InitializeSessionPool();
   return true;
}

void ShutdownNetconfSubagent()
{
   ShutdownSessionPool();
   ClearDocumentCache();
   ClearSshKeyCache();
   ssh_finalize();
}

// A device must be a unicast address that is neither this host nor on the
// local link: the agent is not to be turned on itself.
bool IsScreenedAddress(const InetAddress &address)
{
   if (!address.isValid() || address.isAnyLocal() || address.isLoopback() || address.isLinkLocal())
      return true;
   if (address.getFamily() == AF_INET)
      return address.getAddressV4() >= 0xE0000000u || (address.getAddressV4() >> 24) == 0;
   return address.getAddressV6()[0] == 0xFF;
}

struct ConnectionArguments
{
   InetAddress address;
   uint16_t port = 830;
   wchar_t host[256];
   wchar_t login[64];
   char password[64];
   uint32_t keyId = 0;

   ~ConnectionArguments() { memset(password, 0, sizeof(password)); }
};

bool ParseConnectionArguments(const wchar_t *metric, ConnectionArguments *args)
{
   if (!AgentGetMetricArgW(metric, 1, args->host, 256) || !AgentGetMetricArgW(metric, 2, args->login, 64) ||
       !AgentGetMetricArgUtf8(metric, 3, args->password, 64))
      return false;
   if (wchar_t *colon = wcschr(args->host, L':'))
   {
      *colon = 0;
      args->port = static_cast<uint16_t>(wcstoul(colon + 1, nullptr, 10));
   }
   AgentGetMetricArgAsUInt32(metric, 4, &args->keyId, 0);
   args->address = InetAddress::resolveHostName(args->host);
   return true;
}

// An acquired session for the metric's device, or null (with *screened
// when the address was refused before any connection).
NETCONFSession *SessionForMetric(const ConnectionArguments &args, CommSession *session, bool *screened)
{
   *screened = IsScreenedAddress(args.address);
   if (*screened)
      return nullptr;
   std::shared_ptr<KeyPair> key = GetSshKey(session, args.keyId);
   return AcquireSession(args.address, args.port, args.login, args.password, key.get());
}

int32_t CheckConnectionHandler(const wchar_t *metric, const wchar_t *, wchar_t *value, CommSession *session)
{
   ConnectionArguments args;
   if (!ParseConnectionArguments(metric, &args))
      return SUBAGENT_RC_UNSUPPORTED;
   bool screened;
   NETCONFSession *netconf = SessionForMetric(args, session, &screened);
   if (netconf != nullptr)
   {
      ReleaseSession(netconf, false);
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 8, L"NETCONF.CheckConnection: NETCONF session with %ls:%u established successfully", args.host,
                      args.port);
   }
   else if (!screened)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONF.CheckConnection: failed to establish NETCONF session with %ls:%u", args.host,
                      args.port);
   }
   wcscpy(value, (netconf != nullptr) ? L"1" : L"0");
   return SUBAGENT_RC_SUCCESS;
}

int32_t CapabilitiesHandler(const wchar_t *metric, const wchar_t *, StringList *value, CommSession *session)
{
   ConnectionArguments args;
   if (!ParseConnectionArguments(metric, &args))
      return SUBAGENT_RC_UNSUPPORTED;
   bool screened;
   NETCONFSession *netconf = SessionForMetric(args, session, &screened);
   if (netconf == nullptr)
   {
      if (!screened)
         ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NETCONF.Capabilities: failed to establish NETCONF session with %ls:%u", args.host,
                         args.port);
      return SUBAGENT_RC_ERROR;
   }
   value->addAll(netconf->capabilities());
   ReleaseSession(netconf, false);
   return SUBAGENT_RC_SUCCESS;
}

bool ProcessNetconfCommand(uint32_t command, OVCPMessage *request, OVCPMessage *response, CommSession *session)
{
   switch (command)
   {
      case CMD_NETCONF_GET:
         QueryNetconfDocument(request, response, session);
         return true;
      case CMD_NETCONF_EXECUTE_RPC:
         ExecuteNETCONFRequest(request, response, session);
         return true;
      default:
         return false;
   }
}

SubagentParameter s_parameters[] = {
   { L"NETCONF.CheckConnection(*)", CheckConnectionHandler, nullptr, SUBAGENT_DT_INT32, L"Result of NETCONF connection check", nullptr },
};

SubagentList s_lists[] = {
   { L"NETCONF.Capabilities(*)", CapabilitiesHandler, nullptr, L"List of NETCONF capabilities announced by device", nullptr },
};

SubagentDescriptor s_descriptor = {
   SUBAGENT_MAGIC, L"NETCONF", ORVANE_VERSION_STRING, InitNetconfSubagent, ShutdownNetconfSubagent, ProcessNetconfCommand, {},
   1, s_parameters, 1, s_lists, 0, nullptr, 0, nullptr, 0, nullptr, {},
};
} // namespace

DECLARE_SUBAGENT_ENTRY_POINT(s_descriptor)
