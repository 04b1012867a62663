// The server's RSA key pair for session-key exchanges with agents, mobile
// devices and clients. The start-up's cryptography sets it before any
// listener runs; it stays null when no key could be had.
#pragma once

typedef struct evp_pkey_st EVP_PKEY;

extern EVP_PKEY *g_serverKey;
