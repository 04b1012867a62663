// Users and security: users and groups, authentication methods and tokens,
// the audit log, the server certificates and LDAP synchronisation. Until
// these are built there are no users, and of the certificates only the
// server certificate is loaded; every other load succeeds with nothing loaded.
//
// Thread-safety: load and init calls run on the start-up thread, save and
// shutdown calls on the shutdown thread.
#pragma once

#include "ovcore-kernel-scheduler.h"
#include "ovcore-security-audit.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct ssl_ctx_st SSL_CTX;
struct db_handle_t;
typedef struct json_t json_t;

void Load2FAMethods();
void InitUsers();
// False, with the reason logged, stops the activation.
bool LoadUsers();
void LoadAuthenticationTokens();
void SaveUsers(db_handle_t *hdb, int watchdogIndex);
void ShutdownUsers();

// True when the configured server certificate was loaded; *key then holds
// its private key (owned by the certificate store) or null when it has none.
bool LoadServerCertificate(EVP_PKEY **key);
void InitCertificates();
void CleanupServerCertificates();
// True when the server certificate and its key are loaded.
bool IsServerCertificateLoaded();
// Installs the server certificate and key, and a trust store of the trusted
// and internal CA certificates; clients may come without a certificate, but
// one that is presented must verify. False without a loaded certificate or
// when a trusted certificate cannot be read.
bool SetupServerTlsContext(SSL_CTX *context);
// The client side of a tunnel the server opens to an agent: the server
// certificate and key as client certificate when they are loaded, else
// none. False only when a loaded pair cannot be installed.
bool SetupAgentTunnelTlsContext(SSL_CTX *context);

// The LDAP synchronisation thread ("LDAPSync", detached).
void StartLDAPSynchronization();

// Scheduled task handlers "System.CheckUserAuthTokens", "System.ReloadCRLs".
void CheckUserAuthTokensTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
void ReloadCRLsTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
