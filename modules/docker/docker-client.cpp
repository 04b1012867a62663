// A client's configuration: which endpoint, and for TLS the CA certificates
// and the client certificate with its key, parsed from PEM text. Encrypted
// keys cannot be read: no pass phrase is ever given.
#include "docker.h"

#include <ovlog.h>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>

namespace
{
// Passed to each PEM read in place of OpenSSL's default callback, which would prompt on the
// terminal and hold up the server thread. The return value is the length of the pass phrase.
int NoPassPhrase(char *, int, int, void *)
{
   return 0;
}

// The latest OpenSSL error as text, "unknown error" when there is none.
std::string OpenSslError()
{
   // Taking the code also removes it from the thread's error queue, so a second call does not
   // report the same entry again.
   unsigned long code = ERR_get_error();
   if (code == 0)
      return "unknown error";
   char text[256];
   ERR_error_string_n(code, text, sizeof(text));
   return text;
}

// The BIO reads the text in place without copying it, so the string must outlive the BIO. The text
// must not be null, because its length is measured here.
BIO *PemSource(const char *text)
{
   return BIO_new_mem_buf(text, static_cast<int>(strlen(text)));
}

// Null means that the member is absent or is not a string. The text belongs to the credentials
// object and is not to be freed.
const char *CredentialText(json_t *credentials, const char *name)
{
   return json_string_value(json_object_get(credentials, name));
}
} // namespace

DockerClient::~DockerClient()
{
   // The OpenSSL free functions accept null, so a client whose loading stopped halfway is released
   // by the same code as a complete one.
   for (X509 *certificate : m_caCertificates)
      X509_free(certificate);
   X509_free(m_clientCertificate);
   EVP_PKEY_free(m_clientKey);
}

// The endpoint's scheme picks the transport, and for TCP the presence of tlsCaCert picks TLS. It
// expects a fresh client, as nothing set by an earlier call is cleared.
bool DockerClient::configure(json_t *credentials)
{
   if (credentials == nullptr)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 4, L"DockerClient::configure: no credentials provided");
      return false;
   }
   const char *endpoint = CredentialText(credentials, "endpoint");
   // A missing endpoint becomes an empty string, so that the comparisons have text to read; it is
   // then refused as an unsupported scheme.
   if (endpoint == nullptr)
      endpoint = "";
   if (!strncmp(endpoint, "unix://", 7))
   {
      m_socketPath = std::string(endpoint + 7).substr(0, 255);
      // The host only completes the URL, since the connection itself goes to the socket path.
      m_baseUrl = "http://localhost";
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"DockerClient: configured for Unix socket \"%hs\"", m_socketPath.c_str());
      return true;
   }
   if (strncmp(endpoint, "tcp://", 6) != 0)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 4, L"DockerClient::configure: unsupported endpoint scheme \"%hs\"", endpoint);
      return false;
   }
   const char *address = endpoint + 6;
   if (CredentialText(credentials, "tlsCaCert") != nullptr)
   {
      if (!loadTlsMaterial(credentials))
         return false;
      m_baseUrl = std::string("https://") + address;
      m_tls = true;
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"DockerClient: configured for TLS connection to \"%hs\"%hs", address,
                      (m_clientCertificate != nullptr) ? " with client certificate" : "");
      return true;
   }
   // Going on would mean plain HTTP with the client certificate silently ignored, so the
   // configuration is refused instead.
   if ((CredentialText(credentials, "tlsCert") != nullptr) || (CredentialText(credentials, "tlsKey") != nullptr))
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: client certificate provided for \"%hs\" without CA certificate (\"tlsCaCert\")",
                      address);
      return false;
   }
   m_baseUrl = std::string("http://") + address;
   ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"DockerClient: configured for TCP connection to \"%hs\"", address);
   return true;
}

// Called only once tlsCaCert is known to be a string. What was parsed before a failure stays in
// the members, and the destructor frees it.
bool DockerClient::loadTlsMaterial(json_t *credentials)
{
   const char *certificateText = CredentialText(credentials, "tlsCert");
   const char *keyText = CredentialText(credentials, "tlsKey");
   // The two null tests differ exactly when one of the pair is given without the other; both or
   // neither is accepted.
   if ((certificateText == nullptr) != (keyText == nullptr))
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: both \"tlsCert\" and \"tlsKey\" should be provided for client authentication");
      return false;
   }
   BIO *source = PemSource(CredentialText(credentials, "tlsCaCert"));
   // The text may hold several certificates one after another. The loop ends at the first read
   // that fails, which is also how the end of the text shows. That leaves an error in OpenSSL's
   // queue, which is cleared below so that later messages do not report it.
   while (X509 *certificate = PEM_read_bio_X509(source, nullptr, NoPassPhrase, nullptr))
      m_caCertificates.push_back(certificate);
   BIO_free(source);
   ERR_clear_error();
   if (m_caCertificates.empty())
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: cannot parse CA certificate from \"tlsCaCert\"");
      return false;
   }
   if (certificateText == nullptr)
      return true;

   source = PemSource(certificateText);
   m_clientCertificate = PEM_read_bio_X509(source, nullptr, NoPassPhrase, nullptr);
   BIO_free(source);
   if (m_clientCertificate == nullptr)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: cannot parse client certificate from \"tlsCert\" (%hs)", OpenSslError().c_str());
      return false;
   }
   source = PemSource(keyText);
   m_clientKey = PEM_read_bio_PrivateKey(source, nullptr, NoPassPhrase, nullptr);
   BIO_free(source);
   if (m_clientKey == nullptr)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: cannot parse client private key from \"tlsKey\" (%hs)", OpenSslError().c_str());
      return false;
   }
   // A mismatched pair is caught here, at configuration, rather than during a request.
   if (X509_check_private_key(m_clientCertificate, m_clientKey) != 1)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: client private key does not match client certificate (%hs)", OpenSslError().c_str());
      return false;
   }
   return true;
}

// The context's store and the context take their own references, so the client keeps ownership of
// its certificates and key and can serve another context later.
bool DockerClient::installCertificates(SSL_CTX *context)
{
   X509_STORE *store = SSL_CTX_get_cert_store(context);
   for (X509 *certificate : m_caCertificates)
      X509_STORE_add_cert(store, certificate);
   if (m_clientCertificate == nullptr)
      return true;
   if ((SSL_CTX_use_certificate(context, m_clientCertificate) != 1) || (SSL_CTX_use_PrivateKey(context, m_clientKey) != 1))
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: cannot install client certificate (%hs)", OpenSslError().c_str());
      return false;
   }
   return true;
}
