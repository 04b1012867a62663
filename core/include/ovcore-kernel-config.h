// The server's start-up settings: the configuration file, read once by
// LoadConfig before anything else starts, and the process-wide variables it
// fills. Everything the server changes at run time lives in the database
// configuration variables instead (ovcore-kernel-configvars.h).
//
// Thread-safety: LoadConfig, FindConfigFile and the credential helpers run on
// the main thread during start-up; afterwards the variables are only read.
#pragma once

#include <ovconfig.h>
#include <ovinetaddr.h>
#include <ovstrlist.h>
#include <ovtypes.h>

// The configuration file: CONFIG_FILE_SEARCH_PLACEHOLDER until an option
// names one or FindConfigFile resolves it.
extern wchar_t g_szConfigFile[MAX_PATH];
extern wchar_t g_szDumpDir[MAX_PATH];
extern wchar_t g_szLogFile[MAX_PATH];
extern wchar_t g_szDailyLogFileSuffix[64];
extern int32_t g_logHistorySize;
extern int32_t g_logRotationMode;
extern uint64_t g_maxLogSize;

extern wchar_t g_szDbDriver[MAX_PATH];
extern wchar_t g_szDbDrvParams[MAX_PATH];
extern wchar_t g_szDbServer[MAX_PATH];
extern wchar_t g_szDbLogin[64];
extern wchar_t g_szDbPassword[256]; // decrypted by LoadConfig; never logged
extern wchar_t g_szDbName[256];
extern wchar_t g_szDbSchema[256];
extern wchar_t g_szDbPasswordCommand[MAX_PATH];
extern wchar_t g_dbSessionSetupSqlScriptPath[MAX_PATH];
extern wchar_t g_startupSqlScriptPath[MAX_PATH];

extern wchar_t g_orvanedDataDir[MAX_PATH];
extern wchar_t g_orvanedLibDir[MAX_PATH];
extern wchar_t g_szListenAddress[MAX_PATH];
extern wchar_t g_mgmtAgentAddress[128];
extern int32_t g_maxClientSessions;
extern uint64_t g_maxClientMessageSize;
extern int32_t g_processAffinityMask;
extern uint64_t g_defaultThreadStackSize;
extern char g_szCodePage[256];
extern char g_curlSSLBackend[32];
extern char g_auditLogKey[128]; // decrypted by LoadConfig; never logged

extern StringList g_moduleLoadList;          // "Module", one per occurrence
extern StringList g_trustedCertificates;     // "TrustedCertificate" / "ServerCACertificate"
extern StringList g_crlList;                 // "CRL": URLs or local files
extern wchar_t *g_perfDataStorageDriverList; // "PerfDataStorageDriver", joined by line feeds (MemFree)
extern InetAddressList g_peerNodeAddrList;   // usable addresses of "PeerNode"

// Certificates in effect after LoadConfig chose between the triples.
struct CertificateFiles
{
   wchar_t certificate[MAX_PATH];
   wchar_t key[MAX_PATH];
   char password[256];
};
extern CertificateFiles g_serverCertificate;
extern CertificateFiles g_internalCACertificate;
extern CertificateFiles g_tunnelCertificate;

// The whole file as read; sections other than "server" are read by the
// parts that own them.
extern Config g_serverConfig;

// Replaces the placeholder in g_szConfigFile by the file's location
// (ResolveConfigFileLocation); any other path stays.
void FindConfigFile();

// Reads the file and the "server" section. debugLevel holds the level given
// on the command line, or -1; it takes "DebugLevel" when still -1. False when
// the file cannot be read or a line or value does not parse (the reasons go
// to the terminal, or to the log in daemon mode).
bool LoadConfig(int *debugLevel);

// Fills the database login and password from the vault of section "VAULT";
// nothing changes without a vault.
void LoadVaultDatabaseCredentials();

// Runs "DBPasswordCommand" (a shell command line of the operator's) and takes
// its trimmed standard output as the database password.
void ExecuteDatabasePasswordCommand();
