// OpenSSL 3 keeps MD4 and single DES in its legacy provider, which the
// process-wide default does not load. The old protocols that still need them
// (SNMPv3 DES privacy, MS-CHAP) fetch them from one library context that has
// the legacy and the default provider, so that the process-wide default stays
// as configured and every caller shares the one context.
//
// Thread-safe: the context is made once, at the first call, and never freed.
#pragma once

typedef struct ossl_lib_ctx_st OSSL_LIB_CTX;

// Null when the context cannot be made; an algorithm fetched from a context
// whose legacy provider failed to load is then null too.
OSSL_LIB_CTX *LegacyCryptoContext();
