// The server certificate as the configuration names it (pairs made by the
// openssl command line: separate and shared files, pass phrases plain and
// in the encrypted form, mismatched and missing files), the auto-generated
// pairs of the data folder "cert", the server TLS context on them with
// `openssl s_client` as the client, and the expiry the internal metrics read.
#include "openssl-folder.h"

#include <ovcore-kernel-config.h>
#include <ovcore-security-ca.h>
#include <ovcore-security-certificate-expiry.h>
#include <ovcore-security.h>

#include <ovsecret.h>
#include <ovtls-certificate.h>
#include <ovtls-handshake.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Fills the global configuration that LoadServerCertificate reads. All three fields are written
// each time, so no key name or pass phrase of an earlier case is carried into the next.
void NameServerFiles(const OpenSSLFolder &folder, const std::string &certificate, const std::string &key, const std::string &password)
{
   utf8_to_wchar(folder.path(certificate).c_str(), -1, g_tunnelCertificate.certificate, MAX_PATH);
   // An empty name must clear the field, as folder.path("") would give the folder itself. With no
   // key named, the key is looked for in the certificate file.
   if (key.empty())
      g_tunnelCertificate.key[0] = 0;
   else
      utf8_to_wchar(folder.path(key).c_str(), -1, g_tunnelCertificate.key, MAX_PATH);
   snprintf(g_tunnelCertificate.password, sizeof(g_tunnelCertificate.password), "%s", password.c_str());
}

std::string EncryptedPassPhrase(const char *passPhrase)
{
   char encrypted[256];
   EXPECT_TRUE(EncryptPasswordA("orvane", passPhrase, encrypted, sizeof(encrypted)));
   return encrypted;
}

// The key pairs are made once for the whole suite, because generating RSA keys is slow. The loaded
// certificate is global state that outlives a test, so each test starts with
// CleanupServerCertificates.
class ServerCertificateTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      s_folder = new OpenSSLFolder();
      const OpenSSLFolder &f = *s_folder;
      ASSERT_TRUE(f.run("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /C=LV/O=Example/CN=server -keyout plain.key -out plain.crt"));
      ASSERT_TRUE(f.run("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -aes256 -pass pass:secret1 -out locked.key"));
      ASSERT_TRUE(f.run("req -x509 -new -key locked.key -passin pass:secret1 -days 2 -subj /CN=locked -out locked.crt"));
      ASSERT_TRUE(f.run("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=ec -keyout ec.key -out ec.crt"));
      // The key is put first on purpose: a reader of the certificate has to pass over the private
      // key block before it finds its own.
      f.write("combined.pem", f.read("plain.key") + f.read("plain.crt"));
   }
   static void TearDownTestSuite()
   {
      CleanupServerCertificates();
      delete s_folder;
   }

   static OpenSSLFolder *s_folder;
};
OpenSSLFolder *ServerCertificateTest::s_folder = nullptr;

TEST_F(ServerCertificateTest, LoadsConfiguredPairs)
{
   struct Case
   {
      const char *name;
      std::string certificate, key, password;
      bool loaded;
      bool messageKey; // RSA keys double as the agents' message-encryption key
   };
   // The loaded and messageKey columns differ only for the EC pair, which serves TLS but gives no
   // message key. In "key of another certificate" both files can be read, so the refusal has to
   // come from comparing the key with the certificate.
   const Case cases[] = {
       {"separate key file", "plain.crt", "plain.key", "", true, true},
       {"key before the certificate in one file", "combined.pem", "", "", true, true},
       {"plain pass phrase", "locked.crt", "locked.key", "secret1", true, true},
       {"encrypted pass phrase", "locked.crt", "locked.key", EncryptedPassPhrase("secret1"), true, true},
       {"wrong pass phrase", "locked.crt", "locked.key", "secret2", false, false},
       {"key of another certificate", "locked.crt", "plain.key", "", false, false},
       {"missing certificate file", "absent.crt", "plain.key", "", false, false},
       {"missing key file", "plain.crt", "absent.key", "", false, false},
       {"EC key", "ec.crt", "ec.key", "", true, false},
   };
   for (const Case &c : cases)
   {
      // Without this a pair left by the case before could make IsServerCertificateLoaded true for
      // a case that should fail.
      CleanupServerCertificates();
      NameServerFiles(*s_folder, c.certificate, c.key, c.password);
      // A pointer that is neither null nor a real key. The loader has to overwrite it with null
      // when there is no RSA key to give; if it left the variable alone, the messageKey check
      // would see a key and fail.
      EVP_PKEY *key = reinterpret_cast<EVP_PKEY *>(1);
      EXPECT_EQ(LoadServerCertificate(&key), c.loaded) << c.name;
      EXPECT_EQ(IsServerCertificateLoaded(), c.loaded) << c.name;
      EXPECT_EQ(key != nullptr, c.messageKey) << c.name;
   }
}

TEST_F(ServerCertificateTest, SubjectFieldsOfServerCertificate)
{
   CleanupServerCertificates();
   wchar_t text[64];
   // With nothing loaded the getter reports failure, so a caller has to look at the result before
   // using the buffer.
   EXPECT_FALSE(GetServerCertificateCountry(text, 64));
   NameServerFiles(*s_folder, "plain.crt", "plain.key", "");
   EVP_PKEY *key;
   ASSERT_TRUE(LoadServerCertificate(&key));
   ASSERT_TRUE(GetServerCertificateCountry(text, 64));
   EXPECT_STREQ(text, L"LV");
   ASSERT_TRUE(GetServerCertificateOrganization(text, 64));
   EXPECT_STREQ(text, L"Example");
}

TEST_F(ServerCertificateTest, ExpiryAsTheMetricsRead)
{
   CleanupServerCertificates();
   // These are the values that stand for "no certificate": an empty date, time 0 and -1 days. A
   // certificate that expired a day and a half ago gives -1 days too, so the day count alone does
   // not tell the two apart.
   EXPECT_EQ(GetServerCertificateExpirationDate(), String());
   EXPECT_EQ(GetServerCertificateExpirationTime(), 0);
   EXPECT_EQ(GetServerCertificateDaysUntilExpiration(), -1);

   ASSERT_TRUE(s_folder->makeCA("expiry"));
   time_t now = time(nullptr);
   struct Case
   {
      const char *name;
      time_t end;
      int days;
   };
   // Days are counted whole and cut towards zero: 907200 seconds are 10.5 days and give 10, -43200
   // give 0, and -129600 give -1 where rounding down would give -2. The half days keep the result
   // steady while the test runs.
   const Case cases[] = {
       {"ten and a half days left", now + 10 * 86400 + 43200, 10},
       {"half a day left", now + 43200, 0},
       {"expired half a day ago", now - 43200, 0},
       {"expired a day and a half ago", now - 86400 - 43200, -1},
   };
   int index = 0;
   for (const Case &c : cases)
   {
      std::string name = "expiry" + std::to_string(++index);
      // Each case gets its own file name, expiry1 to expiry4, all issued by the one CA made above.
      ASSERT_TRUE(s_folder->issueUntil("expiry", name, c.end)) << c.name;
      CleanupServerCertificates();
      NameServerFiles(*s_folder, name + ".crt", name + ".key", "");
      EVP_PKEY *key;
      ASSERT_TRUE(LoadServerCertificate(&key)) << c.name;
      EXPECT_EQ(GetServerCertificateExpirationTime(), c.end) << c.name;
      EXPECT_EQ(GetServerCertificateDaysUntilExpiration(), c.days) << c.name;
      // The date is expected in local time. Near midnight a date in UTC could be a day off.
      struct tm local;
      localtime_r(&c.end, &local);
      wchar_t date[16];
      wcsftime(date, 16, L"%Y-%m-%d", &local);
      EXPECT_STREQ(GetServerCertificateExpirationDate().cstr(), date) << c.name;
   }
}

// The data folder of one test, with its "cert" folder as start-up makes it.
class AutoGeneratedCertificateTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The pairs are global, so one left by an earlier test has to go before this test looks at
      // what start-up loads.
      CleanupServerCertificates();
      ASSERT_EQ(mkdir(m_folder.path("cert").c_str(), 0700), 0);
      // The path of an empty name ends in a slash, which is dropped here because the data folder
      // is set without one.
      std::string dataFolder = m_folder.path("");
      dataFolder.pop_back();
      utf8_to_wchar(dataFolder.c_str(), -1, g_orvanedDataDir, MAX_PATH);
   }
   void TearDown() override { CleanupServerCertificates(); }

   std::string file(const std::string &name) const { return m_folder.path("cert/" + name); }
   // SHA-256 over the whole certificate, used to tell whether a file still holds the same
   // certificate. A file that is missing or cannot be parsed gives an empty string, as size stays
   // 0.
   std::string fingerprintOf(const std::string &name) const
   {
      X509 *certificate = nullptr;
      FILE *f = fopen(file(name).c_str(), "r");
      if (f != nullptr)
      {
         certificate = PEM_read_X509(f, nullptr, nullptr, nullptr);
         fclose(f);
      }
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int size = 0;
      if (certificate != nullptr)
         X509_digest(certificate, EVP_sha256(), digest, &size);
      X509_free(certificate);
      return std::string(reinterpret_cast<char *>(digest), size);
   }

   OpenSSLFolder m_folder;
};

TEST_F(AutoGeneratedCertificateTest, GeneratedOnceThenReused)
{
   // Runs three start-ups on one folder: the first makes both pairs, the second must reuse them,
   // and the third finds the CA key gone.
   EVP_PKEY *key = nullptr;
   ASSERT_TRUE(InitAutoGeneratedCertificates(&key));
   EXPECT_NE(key, nullptr);
   EXPECT_TRUE(IsServerCertificateLoaded());
   for (const char *name : {"ca_cert.pem", "ca_key.pem", "server_cert.pem", "server_key.pem"})
   {
      struct stat st;
      ASSERT_EQ(stat(file(name).c_str(), &st), 0) << name;
      // The mask keeps only the permission bits, without the file type. Certificates as well as
      // keys are expected to be readable and writable by the owner alone.
      EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
   }
   EXPECT_TRUE(m_folder.run("verify -CAfile cert/ca_cert.pem cert/ca_cert.pem")) << "the CA is self-signed";
   // With grep -q the exit status of the command tells whether the text was found, and that is
   // what run reports.
   EXPECT_TRUE(m_folder.run("x509 -in cert/ca_cert.pem -noout -ext basicConstraints | grep -q 'CA:TRUE'"));
   EXPECT_TRUE(m_folder.run("x509 -in cert/server_cert.pem -noout -subject | grep -q 'O = Orvane'"));
   EXPECT_FALSE(m_folder.run("verify -CAfile cert/ca_cert.pem cert/server_cert.pem")) << "the server certificate is not the CA's";

   std::string ca = fingerprintOf("ca_cert.pem"), server = fingerprintOf("server_cert.pem");
   // Drops the pairs from memory, so the next call acts as a restart and has to read them from the
   // disk. Null may be passed when the caller does not want the key.
   CleanupServerCertificates();
   ASSERT_TRUE(InitAutoGeneratedCertificates(nullptr));
   EXPECT_EQ(fingerprintOf("ca_cert.pem"), ca);
   EXPECT_EQ(fingerprintOf("server_cert.pem"), server);

   // Only the missing CA is made anew.
   unlink(file("ca_key.pem").c_str());
   CleanupServerCertificates();
   ASSERT_TRUE(InitAutoGeneratedCertificates(nullptr));
   // The CA certificate was still there, but without its key it cannot sign, so the pair is
   // replaced as a whole. The server pair does not depend on it and stays.
   EXPECT_NE(fingerprintOf("ca_cert.pem"), ca);
   EXPECT_EQ(fingerprintOf("server_cert.pem"), server);
}

TEST_F(AutoGeneratedCertificateTest, RenewedWithinThirtyDaysOfExpiry)
{
   // This CA only issues the certificates to be placed; it is not copied into "cert", where
   // InitAutoGeneratedCertificates makes its own.
   ASSERT_TRUE(m_folder.makeCA("old"));
   time_t now = time(nullptr);
   struct Case
   {
      const char *name;
      time_t end;
      bool kept;
   };
   // A minute of slack either way for the time the check takes.
   const Case cases[] = {{"30 days and a minute left", now + 30 * 86400 + 60, true}, {"a minute short of 30 days", now + 30 * 86400 - 60, false}};
   int index = 0;
   for (const Case &c : cases)
   {
      std::string name = "server" + std::to_string(++index);
      ASSERT_TRUE(m_folder.issueUntil("old", name, c.end));
      // Copies the pair to the names that start-up looks for, replacing the pair the previous case
      // left there.
      ASSERT_TRUE(m_folder.run("x509 -in " + name + ".crt -out cert/server_cert.pem"));
      ASSERT_TRUE(m_folder.run("pkey -in " + name + ".key -out cert/server_key.pem"));
      // Has to be taken before the start-up below, which may write a new certificate to the same
      // file.
      std::string placed = fingerprintOf("server_cert.pem");
      CleanupServerCertificates();
      ASSERT_TRUE(InitAutoGeneratedCertificates(nullptr)) << c.name;
      // The file and the loaded certificate are checked separately, as a renewal has to reach
      // both: 2592060 seconds left keep the certificate, 2591940 replace it.
      EXPECT_EQ(fingerprintOf("server_cert.pem") == placed, c.kept) << c.name;
      EXPECT_EQ(GetServerCertificateExpirationTime() == c.end, c.kept) << c.name;
   }
}

// One TLS handshake on a server context of the loaded pairs with `openssl
// s_client` as the client; true when the server side completed it.
bool ServerAcceptsClient(const OpenSSLFolder &folder, const std::string &clientOptions)
{
   // The zeroed address leaves the port at 0, so the system picks a free one and getsockname reads
   // it back for the client's command line.
   int listener = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
   // Listening starts before the client does, so its connection is queued even if it arrives
   // before accept is called.
   EXPECT_EQ(listen(listener, 1), 0);
   getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
   // The client runs inside the folder, which lets clientOptions name the files without a path.
   // Its input is empty, so it does not wait for typed text after the handshake.
   std::string command = "cd " + folder.path("") + " && openssl s_client -brief -connect 127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                         " " + clientOptions + " </dev/null >/dev/null 2>&1";
   // std::system blocks until the client ends, while this thread has to answer the handshake, so
   // the client runs on a thread of its own.
   auto client = std::async(std::launch::async, [command] { return std::system(command.c_str()); });
   int connection = accept(listener, nullptr, nullptr);
   close(listener);
   SSL_CTX *context = SSL_CTX_new(TLS_server_method());
   bool accepted = false;
   if (SetupServerTlsContext(context))
   {
      SSL *ssl = SSL_new(context);
      SSL_set_fd(ssl, connection);
      SSL_set_accept_state(ssl);
      accepted = PerformTLSHandshake(ssl, connection, 10000, L"test", 9, L"s_client", nullptr, 0) == 0;
      // SSL_set_fd does not hand over the socket, so freeing the SSL object leaves it open and it
      // is closed separately below.
      SSL_free(ssl);
   }
   SSL_CTX_free(context);
   // Closed before waiting for the client, so that a client still reading sees the end of the
   // connection and can finish.
   close(connection);
   client.wait();
   return accepted;
}

TEST_F(AutoGeneratedCertificateTest, ServerTlsContextTakesClientsWithoutOrWithTrustedCertificate)
{
   ASSERT_TRUE(InitAutoGeneratedCertificates(nullptr));
   ASSERT_TRUE(m_folder.run("req -new -newkey rsa:2048 -nodes -subj /CN=agent -keyout agent.key -out agent.csr"));
   FILE *file = fopen(m_folder.path("agent.csr").c_str(), "r");
   X509_REQ *request = PEM_read_X509_REQ(file, nullptr, nullptr, nullptr);
   fclose(file);
   // The null overrides keep the subject of the request, and the certificate is valid for 2 days.
   X509 *issued = IssueCertificate(request, nullptr, nullptr, 2, false);
   ASSERT_NE(issued, nullptr) << "the generated CA issues";
   file = fopen(m_folder.path("agent.crt").c_str(), "w");
   PEM_write_X509(file, issued);
   fclose(file);
   X509_free(issued);
   X509_REQ_free(request);
   // Self-signed, so no CA known to the server stands behind it.
   ASSERT_TRUE(m_folder.run("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=stranger -keyout stranger.key -out stranger.crt"));

   // A client certificate is optional, but one that is shown has to be trusted. The answer is
   // taken from the server's side, because in TLS 1.3 a client can finish its part before the
   // server has checked the certificate.
   EXPECT_TRUE(ServerAcceptsClient(m_folder, "")) << "no certificate";
   EXPECT_TRUE(ServerAcceptsClient(m_folder, "-cert agent.crt -key agent.key")) << "issued by the generated CA";
   EXPECT_FALSE(ServerAcceptsClient(m_folder, "-cert stranger.crt -key stranger.key")) << "trusted by nobody";
}

TEST_F(AutoGeneratedCertificateTest, NothingWithoutCertFolder)
{
   // Removing works only while the folder is empty, which it is as SetUp has just made it.
   // Start-up must then report failure, leaving the key null and nothing loaded.
   ASSERT_EQ(rmdir(m_folder.path("cert").c_str()), 0);
   EVP_PKEY *key = nullptr;
   EXPECT_FALSE(InitAutoGeneratedCertificates(&key));
   EXPECT_EQ(key, nullptr);
   EXPECT_FALSE(IsServerCertificateLoaded());
}
}
