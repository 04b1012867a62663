// The server's RSA key pair, with which agents, mobile devices and clients
// wrap the session keys they send; loaded or created at start-up
// (LoadOrCreateServerKey) and never replaced while the server runs.
#pragma once

typedef struct evp_pkey_st EVP_PKEY;

extern EVP_PKEY *g_serverKey;
