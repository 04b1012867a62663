// The Docker cloud connector's pieces as the module's files share them: the
// per-call client on an Engine's HTTP API (a Unix socket, plain TCP, or TLS
// with the CA and an optional client certificate given as PEM text in the
// credentials), and the operations of the connector table.
//
// Thread-safety: the module keeps no state; each operation builds its own
// client from the cloud domain's credentials and destroys it, so operations
// run on several server threads at once.
#pragma once

#include <ovcore-classes-cloud-connector.h>
#include <ovfixed-text.h>

#include <jansson.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#define DOCKER_DEBUG_TAG L"docker"

class DockerClient
{
 public:
   DockerClient() = default;
   ~DockerClient();
   DockerClient(const DockerClient &) = delete;
   DockerClient &operator=(const DockerClient &) = delete;

   // Reads the endpoint and the TLS material; false (logged) when they
   // cannot be used.
   bool configure(json_t *credentials);
   // The JSON document of a successful answer to the path under the API's
   // version prefix, new for the caller; null (logged) otherwise.
   json_t *httpGet(const char *path);

   // The SSL-context step of a TLS request: the CA certificates into the
   // context's store, and the client certificate with its key.
   bool installCertificates(SSL_CTX *context);

 private:
   bool loadTlsMaterial(json_t *credentials);

   std::string m_baseUrl;
   std::string m_socketPath;
   bool m_tls = false;
   std::vector<X509 *> m_caCertificates;
   X509 *m_clientCertificate = nullptr;
   EVP_PKEY *m_clientKey = nullptr;
};

// The text with every byte but letters, digits and "-._~" encoded, so that
// an identifier stays one segment of a request path.
std::string DockerPathSegment(const wchar_t *text);
std::string DockerPathSegment(const char *text);
// The resource state code of a Docker state word (0 for none or unknown).
int16_t DockerStateCode(const char *state);

ResourceDescriptor *DockerDiscover(json_t *credentials, const wchar_t *filter);
ObjectArray<MetricDefinition> *DockerGetMetricDefinitions(const wchar_t *resourceType);
int DockerGetMetric(const wchar_t *resourceId, const wchar_t *metricName, void *context, wchar_t *buffer, size_t bufferSize,
                    json_t *credentials);
int16_t DockerGetResourceState(const wchar_t *resourceId, char *providerState, size_t bufferSize, json_t *credentials);
