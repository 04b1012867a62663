// The server's configuration file: where it is found, the process-wide settings it fills (log,
// database, folders, certificates) and what start-up applies from it: debug tags, decrypted
// passwords, peer nodes and the environment variables of section ENV.
#include "ovcore-kernel-config.h"

#include <ovdirs.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovsrvflags.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovthread.h>
#include <ovunicode.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

wchar_t g_szConfigFile[MAX_PATH] = CONFIG_FILE_SEARCH_PLACEHOLDER;
wchar_t g_szDumpDir[MAX_PATH] = L"/var/tmp";
wchar_t g_szLogFile[MAX_PATH] = L"/var/log/orvaned.log";
wchar_t g_szDailyLogFileSuffix[64] = L"";
int32_t g_logHistorySize = 4;
int32_t g_logRotationMode = 2;
uint64_t g_maxLogSize = 16777216;

wchar_t g_szDbDriver[MAX_PATH] = L"";
wchar_t g_szDbDrvParams[MAX_PATH] = L"";
wchar_t g_szDbServer[MAX_PATH] = L"127.0.0.1";
wchar_t g_szDbLogin[64] = L"orvane";
wchar_t g_szDbPassword[256] = L"";
wchar_t g_szDbName[256] = L"orvane_db";
wchar_t g_szDbSchema[256] = L"";
wchar_t g_szDbPasswordCommand[MAX_PATH] = L"";
wchar_t g_dbSessionSetupSqlScriptPath[MAX_PATH] = L"";
wchar_t g_startupSqlScriptPath[MAX_PATH] = L"";

wchar_t g_orvanedDataDir[MAX_PATH] = L"";
wchar_t g_orvanedLibDir[MAX_PATH] = L"";
wchar_t g_szListenAddress[MAX_PATH] = L"*";
wchar_t g_mgmtAgentAddress[128] = L"";
int32_t g_maxClientSessions = 256;
uint64_t g_maxClientMessageSize = 4194304;
int32_t g_processAffinityMask = -1;
uint64_t g_defaultThreadStackSize = 1048576;
char g_szCodePage[256] = "";
char g_curlSSLBackend[32] = "";
char g_auditLogKey[128] = "";

StringList g_moduleLoadList;
StringList g_trustedCertificates;
StringList g_crlList;
wchar_t *g_perfDataStorageDriverList = nullptr;
InetAddressList g_peerNodeAddrList;

CertificateFiles g_serverCertificate;
CertificateFiles g_internalCACertificate;
CertificateFiles g_tunnelCertificate;

Config g_serverConfig;

// The login for which "AuditLogKey" is encrypted in the file; a setting, so
// that an installation need not share the login every installation knows.
static char s_auditLogKeyLogin[64] = "orvane";

static int32_t s_configDebugLevel = -1;
static wchar_t *s_debugTags = nullptr;
static wchar_t s_peerNodes[256] = L"";
static CertificateFiles s_internalCAFiles;
static CertificateFiles s_tunnelFiles;

// clang-format off
static const OV_CFG_TEMPLATE s_serverTemplate[] = {
   {L"AuditLogKey", CT_MB_STRING, sizeof(g_auditLogKey), 0, g_auditLogKey, nullptr},
   {L"AuditLogKeyLogin", CT_MB_STRING, sizeof(s_auditLogKeyLogin), 0, s_auditLogKeyLogin, nullptr},
   {L"BackgroundLogWriter", CT_BOOLEAN_FLAG_64, AF_BACKGROUND_LOG_WRITER, 0, &g_flags, nullptr},
   {L"CodePage", CT_MB_STRING, sizeof(g_szCodePage), 0, g_szCodePage, nullptr},
   {L"CreateCrashDumps", CT_BOOLEAN_FLAG_64, AF_CATCH_EXCEPTIONS, 0, &g_flags, nullptr},
   {L"CRL", CT_STRING_SET, 0, 0, &g_crlList, nullptr},
   {L"CurlSSLBackend", CT_MB_STRING, sizeof(g_curlSSLBackend), 0, g_curlSSLBackend, nullptr},
   {L"DailyLogFileSuffix", CT_STRING, countof(g_szDailyLogFileSuffix), 0, g_szDailyLogFileSuffix, nullptr},
   {L"DataDirectory", CT_STRING, MAX_PATH, 0, g_orvanedDataDir, nullptr},
   {L"DBCacheConfigurationTables", CT_BOOLEAN_FLAG_64, AF_CACHE_DB_ON_STARTUP, 0, &g_flags, nullptr},
   {L"DBDriver", CT_STRING, MAX_PATH, 0, g_szDbDriver, nullptr},
   {L"DBDriverOptions", CT_STRING, MAX_PATH, 0, g_szDbDrvParams, nullptr},
   {L"DBLogin", CT_STRING, countof(g_szDbLogin), 0, g_szDbLogin, nullptr},
   {L"DBName", CT_STRING, countof(g_szDbName), 0, g_szDbName, nullptr},
   {L"DBPassword", CT_STRING, countof(g_szDbPassword), 0, g_szDbPassword, nullptr},
   {L"DBEncryptedPassword", CT_STRING, countof(g_szDbPassword), 0, g_szDbPassword, nullptr},
   {L"DBPasswordCommand", CT_STRING, MAX_PATH, 0, g_szDbPasswordCommand, nullptr},
   {L"DBSchema", CT_STRING, countof(g_szDbSchema), 0, g_szDbSchema, nullptr},
   {L"DBServer", CT_STRING, MAX_PATH, 0, g_szDbServer, nullptr},
   {L"DBSessionSetupSQLScript", CT_STRING, MAX_PATH, 0, g_dbSessionSetupSqlScriptPath, nullptr},
   {L"DebugLevel", CT_LONG, 0, 0, &s_configDebugLevel, nullptr},
   {L"DebugTags", CT_STRING_CONCAT, 0, L',', &s_debugTags, nullptr},
   {L"DefaultThreadStackSize", CT_SIZE_BYTES, 0, 0, &g_defaultThreadStackSize, nullptr},
   {L"DumpDirectory", CT_STRING, MAX_PATH, 0, g_szDumpDir, nullptr},
   {L"FullCrashDumps", CT_BOOLEAN_FLAG_64, AF_WRITE_FULL_DUMP, 0, &g_flags, nullptr},
   {L"InternalCACertificate", CT_STRING, MAX_PATH, 0, s_internalCAFiles.certificate, nullptr},
   {L"InternalCACertificateKey", CT_STRING, MAX_PATH, 0, s_internalCAFiles.key, nullptr},
   {L"InternalCACertificatePassword", CT_MB_STRING, sizeof(s_internalCAFiles.password), 0, s_internalCAFiles.password, nullptr},
   {L"LibraryDirectory", CT_STRING, MAX_PATH, 0, g_orvanedLibDir, nullptr},
   {L"ListenAddress", CT_STRING, MAX_PATH, 0, g_szListenAddress, nullptr},
   {L"LocalAdminInterface", CT_BOOLEAN_FLAG_64, AF_ENABLE_LOCAL_ADMIN_INTERFACE, 0, &g_flags, nullptr},
   {L"LogFile", CT_STRING, MAX_PATH, 0, g_szLogFile, nullptr},
   {L"LogHistorySize", CT_LONG, 0, 0, &g_logHistorySize, nullptr},
   {L"LogRotationMode", CT_LONG, 0, 0, &g_logRotationMode, nullptr},
   {L"ManagementAgentAddress", CT_STRING, countof(g_mgmtAgentAddress), 0, g_mgmtAgentAddress, nullptr},
   {L"MaxClientMessageSize", CT_SIZE_BYTES, 0, 0, &g_maxClientMessageSize, nullptr},
   {L"MaxClientSessions", CT_LONG, 0, 0, &g_maxClientSessions, nullptr},
   {L"MaxLogSize", CT_SIZE_BYTES, 0, 0, &g_maxLogSize, nullptr},
   {L"Module", CT_STRING_LIST, 0, 0, &g_moduleLoadList, nullptr},
   {L"PeerNode", CT_STRING, countof(s_peerNodes), 0, s_peerNodes, nullptr},
   {L"PerfDataStorageDriver", CT_STRING_CONCAT, 0, L'\n', &g_perfDataStorageDriverList, nullptr},
   {L"ProcessAffinityMask", CT_LONG, 0, 0, &g_processAffinityMask, nullptr},
   {L"ServerCertificate", CT_STRING, MAX_PATH, 0, g_serverCertificate.certificate, nullptr},
   {L"ServerCertificateKey", CT_STRING, MAX_PATH, 0, g_serverCertificate.key, nullptr},
   {L"ServerCertificatePassword", CT_MB_STRING, sizeof(g_serverCertificate.password), 0, g_serverCertificate.password, nullptr},
   {L"StartupSQLScript", CT_STRING, MAX_PATH, 0, g_startupSqlScriptPath, nullptr},
   {L"TrustedCertificate", CT_STRING_SET, 0, 0, &g_trustedCertificates, nullptr},
   {L"TunnelCertificate", CT_STRING, MAX_PATH, 0, s_tunnelFiles.certificate, nullptr},
   {L"TunnelCertificateKey", CT_STRING, MAX_PATH, 0, s_tunnelFiles.key, nullptr},
   {L"TunnelCertificatePassword", CT_MB_STRING, sizeof(s_tunnelFiles.password), 0, s_tunnelFiles.password, nullptr},
   {L"WriteLogAsJson", CT_BOOLEAN_FLAG_64, AF_LOG_IN_JSON_FORMAT, 0, &g_flags, nullptr},
   {L"DBDrvParams", CT_STRING, MAX_PATH, 0, g_szDbDrvParams, nullptr},
   {L"ServerCACertificate", CT_STRING_SET, 0, 0, &g_trustedCertificates, nullptr},
   {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
// clang-format on

void FindConfigFile()
{
   ResolveConfigFileLocation(g_szConfigFile, MAX_PATH);
}

static void ReportConfigErrors()
{
   const StringList &errors = g_serverConfig.getErrors();
   for (int i = 0; i < errors.size(); i++)
   {
      if (IsServerFlagSet(AF_DAEMON))
         ovlog_write_tag(OVLOG_ERROR, L"config", L"%ls", errors.get(i));
      else
         WriteToTerminalEx(L"%ls\n", errors.get(i));
   }
}

static void SelectLogTarget()
{
   const uint64_t targets = AF_USE_SYSLOG | AF_USE_SYSTEMD_JOURNAL | AF_LOG_TO_STDOUT;
   uint64_t selected = 0;
   if (!wcscasecmp(g_szLogFile, L"{EventLog}") || !wcscasecmp(g_szLogFile, L"{syslog}"))
      selected = AF_USE_SYSLOG;
   else if (!wcscasecmp(g_szLogFile, L"{systemd}"))
      selected = AF_USE_SYSTEMD_JOURNAL;
   else if (!wcscasecmp(g_szLogFile, L"{stdout}"))
      selected = AF_LOG_TO_STDOUT;
   ClearServerFlag(targets & ~selected);
   if (selected != 0)
      SetServerFlag(selected);
}

static void CopyCertificateFiles(CertificateFiles *target, const CertificateFiles &source)
{
   wcslcpy(target->certificate, source.certificate, MAX_PATH);
   wcslcpy(target->key, source.key, MAX_PATH);
   snprintf(target->password, sizeof(target->password), "%s", source.password);
}

static void SelectCertificates()
{
   if (s_internalCAFiles.certificate[0] != 0)
      CopyCertificateFiles(&g_internalCACertificate, s_internalCAFiles);
   else if (g_serverCertificate.certificate[0] != 0)
      CopyCertificateFiles(&g_internalCACertificate, g_serverCertificate);

   if (s_tunnelFiles.certificate[0] != 0)
      CopyCertificateFiles(&g_tunnelCertificate, s_tunnelFiles);
   else if (g_serverCertificate.certificate[0] != 0)
      CopyCertificateFiles(&g_tunnelCertificate, g_serverCertificate);
}

static void ApplyDebugTags()
{
   if (s_debugTags == nullptr)
      return;
   StringList items = String(s_debugTags).split(L",");
   for (int i = 0; i < items.size(); i++)
   {
      String item(items.get(i));
      ssize_t colon = item.find(L':');
      if (colon == String::npos)
         continue;
      String tag = item.left(static_cast<size_t>(colon)).trimmed();
      int level = static_cast<int>(wcstol(item.cstr() + colon + 1, nullptr, 0));
      ovlog_set_debug_level_tag(tag.cstr(), level);
   }
   MemFree(s_debugTags);
   s_debugTags = nullptr;
}

// A peer that could never be another server sharing the database.
static bool IsUsablePeerAddress(const InetAddress &address)
{
   if (!address.isValid() || address.isAnyLocal() || address.isLoopback() || address.isLinkLocal())
      return false;
   if (address.getFamily() == AF_INET)
      return address.getAddressV4() < 0xE0000000;
   return !address.isMulticast();
}

static void ResolvePeerNodes()
{
   if (s_peerNodes[0] == 0)
      return;
   StringList items = String(s_peerNodes).split(L",", true);
   for (int i = 0; i < items.size(); i++)
   {
      InetAddress address = InetAddress::resolveHostName(items.get(i));
      if (IsUsablePeerAddress(address))
         g_peerNodeAddrList.add(address);
   }
}

static void ApplyEnvironmentSection()
{
   std::unique_ptr<ObjectArray<ConfigEntry>> entries = g_serverConfig.getSubEntries(L"/ENV", L"*");
   if (entries == nullptr)
      return;
   for (int i = 0; i < entries->size(); i++)
   {
      ConfigEntry *entry = entries->get(i);
      char *name = UTF8StringFromWideString(entry->getName());
      int count = entry->getValueCount();
      if (count > 0)
      {
         char *value = UTF8StringFromWideString(entry->getValue(count - 1));
         setenv(name, value, 1);
         MemFree(value);
      }
      else
      {
         unsetenv(name);
      }
      MemFree(name);
   }
}

bool LoadConfig(int *debugLevel)
{
   FindConfigFile();
   if (!IsServerFlagSet(AF_DAEMON))
      WriteToTerminalEx(L"Using configuration file \"%ls\"\n", g_szConfigFile);

   bool success =
       g_serverConfig.loadConfig(g_szConfigFile, L"server", nullptr, false) && g_serverConfig.parseTemplate(L"server", s_serverTemplate);
   if (success)
   {
      SelectLogTarget();
      SelectCertificates();
   }
   else
   {
      ReportConfigErrors();
   }

   if (*debugLevel == -1)
      *debugLevel = s_configDebugLevel;
   ApplyDebugTags();
   DecryptPasswordW(g_szDbLogin, g_szDbPassword, g_szDbPassword, countof(g_szDbPassword));
   DecryptPasswordA(s_auditLogKeyLogin, g_auditLogKey, g_auditLogKey, sizeof(g_auditLogKey));
   ResolvePeerNodes();
   ApplyEnvironmentSection();
   if (success)
      ThreadSetDefaultStackSize(static_cast<size_t>(g_defaultThreadStackSize));
   return success;
}
