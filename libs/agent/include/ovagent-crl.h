// The revocation list cache that agents and the server check client
// certificates against. Lists come from local files or from the
// distribution points that certificates name; "file://" points are read
// from disk, and a list is read again by ReloadAllCRLs.
//
// Thread-safety: any thread; one mutex guards the cache.
#pragma once

typedef struct x509_st X509;

void AddLocalCRL(const char *fileName);
// allowDownload false registers the point without reading it now.
void AddRemoteCRL(const char *url, bool allowDownload);
void ReloadAllCRLs();
// True when a cached list signed by issuer names the certificate.
bool IsCertificateRevoked(X509 *certificate, X509 *issuer);
