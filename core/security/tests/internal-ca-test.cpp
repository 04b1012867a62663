// The internal CA issuing from requests the openssl command line makes:
// what openssl verify accepts, subject overrides, validity, serials, and
// the action log row of each certificate on both databases.
#include "core-db-environment.h"
#include "openssl-folder.h"

#include <ovcore-kernel-config.h>
#include <ovcore-security-ca.h>
#include <ovcore-security.h>

#include <ovtls-certificate.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <set>

namespace
{
// One CA and one certificate request serve all tests. The CA is loaded into global state for the
// whole suite, and tests that need a changed request alter their own parsed copy.
class InternalCATest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      s_folder = new OpenSSLFolder();
      ASSERT_TRUE(s_folder->makeCA("agents"));
      // LoadInternalCACertificate reads the file names from this global configuration, so both
      // have to be set before it is called.
      wcslcpy(g_internalCACertificate.certificate, s_folder->widePath("agents.crt").c_str(), MAX_PATH);
      wcslcpy(g_internalCACertificate.key, s_folder->widePath("agents.key").c_str(), MAX_PATH);
      ASSERT_TRUE(LoadInternalCACertificate());
      // The subject has three entries with distinct values, so a test can see which of them an
      // override replaced and which came from the request.
      ASSERT_TRUE(s_folder->run("req -new -newkey rsa:2048 -nodes -subj /O=Agent/OU=agent-ou/CN=agent-cn -keyout agent.key -out agent.csr"));
   }
   static void TearDownTestSuite()
   {
      CleanupInternalCACertificate();
      delete s_folder;
   }

   // Parses the file anew on each call. The caller owns the result and frees it with
   // X509_REQ_free; null means the file could not be opened or parsed.
   X509_REQ *request() const
   {
      FILE *file = fopen(s_folder->path("agent.csr").c_str(), "r");
      X509_REQ *request = (file != nullptr) ? PEM_read_X509_REQ(file, nullptr, nullptr, nullptr) : nullptr;
      if (file != nullptr)
         fclose(file);
      return request;
   }
   static void save(X509 *certificate, const std::string &name)
   {
      FILE *file = fopen(s_folder->path(name).c_str(), "w");
      PEM_write_X509(file, certificate);
      fclose(file);
   }
   // The conversion succeeds only for a serial that fits a signed 64-bit integer. Otherwise a
   // failure is recorded and 0 returned, which the check for a positive serial also catches.
   static int64_t serialOf(X509 *certificate)
   {
      int64_t serial = 0;
      EXPECT_EQ(ASN1_INTEGER_get_int64(&serial, X509_get0_serialNumber(certificate)), 1);
      return serial;
   }

   static OpenSSLFolder *s_folder;
};
OpenSSLFolder *InternalCATest::s_folder = nullptr;

TEST_F(InternalCATest, IssuedCertificatesVerifyWithOwnSerials)
{
   X509_REQ *csr = request();
   ASSERT_NE(csr, nullptr);
   std::set<int64_t> serials;
   // The same request is used three times, so any difference between the serials has to come from
   // the CA. The set drops duplicates, and a repeated serial would leave fewer than three entries.
   for (int i = 0; i < 3; i++)
   {
      X509 *certificate = IssueCertificate(csr, "node-guid", "tunnel-guid", 90, false);
      ASSERT_NE(certificate, nullptr);
      int64_t serial = serialOf(certificate);
      EXPECT_GT(serial, 0);
      serials.insert(serial);
      // The two identifiers replace OU and CN, while O is taken over from the request.
      EXPECT_EQ(GetCertificateSubjectString(certificate), String(L"O=Agent,OU=node-guid,CN=tunnel-guid"));
      // The validity is measured from issue to expiry and not from now: 90 days are exactly
      // 7776000 seconds.
      EXPECT_EQ(GetCertificateExpirationTime(certificate) - GetCertificateIssueTime(certificate), 90 * 86400);
      std::string name = "issued" + std::to_string(i) + ".crt";
      save(certificate, name);
      EXPECT_TRUE(s_folder->run("verify -CAfile agents.crt " + name));
      X509_free(certificate);
   }
   EXPECT_EQ(serials.size(), 3u);

   X509 *plain = IssueCertificate(csr, nullptr, nullptr, 1, false);
   ASSERT_NE(plain, nullptr);
   EXPECT_EQ(GetCertificateSubjectString(plain), String(L"O=Agent,OU=agent-ou,CN=agent-cn")) << "no override keeps the request's entries";
   X509_free(plain);
   X509_REQ_free(csr);
}

TEST_F(InternalCATest, RefusesRequestWithForeignSignature)
{
   X509_REQ *csr = request();
   ASSERT_NE(csr, nullptr);
   // The request names a key that did not sign it.
   FILE *file = fopen(s_folder->path("agents.key").c_str(), "r");
   EVP_PKEY *other = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
   fclose(file);
   // Changes the public key but leaves the signature made with the original one, so checking the
   // request against its own key has to fail. The CA's key serves merely as a different key.
   ASSERT_EQ(X509_REQ_set_pubkey(csr, other), 1);
   EXPECT_EQ(IssueCertificate(csr, nullptr, nullptr, 90, false), nullptr);
   // The refusal must not depend on the last argument, so both values are tried.
   EXPECT_EQ(IssueCertificate(csr, nullptr, nullptr, 90, true), nullptr);
   EVP_PKEY_free(other);
   X509_REQ_free(csr);
}

TEST_F(InternalCATest, ActionLogKeepsWholeSerial)
{
   // The table is emptied before the log is initialised, as the next record id is derived from the
   // stored rows. The queries below count on ids starting at 1.
   ClearTables({L"certificate_action_log"});
   InitCertificateActionLog();
   X509_REQ *csr = request();
   X509 *certificate = IssueCertificate(csr, "node-guid", "tunnel-guid", 90, false);
   ASSERT_NE(certificate, nullptr);
   uuid node = uuid::generate();
   LogCertificateAction(CERTIFICATE_OPERATION_ISSUED, 7, 42, node, CERTIFICATE_TYPE_AGENT, certificate);
   // This form takes the subject and serial as given instead of from a certificate. INT64_MAX,
   // 9223372036854775807, comes back unchanged only if nothing on the way to the column narrows or
   // rounds it.
   LogCertificateAction(CERTIFICATE_OPERATION_REVOKED, 7, 42, node, CERTIFICATE_TYPE_AGENT, L"OU=a,CN=b", INT64_MAX);
   EXPECT_EQ(QueryValue(L"SELECT serial FROM certificate_action_log WHERE record_id=1"), std::to_wstring(serialOf(certificate)));
   EXPECT_EQ(QueryValue(L"SELECT subject FROM certificate_action_log WHERE record_id=1"), L"O=Agent,OU=node-guid,CN=tunnel-guid");
   EXPECT_EQ(QueryValue(L"SELECT serial FROM certificate_action_log WHERE operation=2"), std::to_wstring(INT64_MAX));
   EXPECT_EQ(QueryValue(L"SELECT node_guid FROM certificate_action_log WHERE record_id=2"), std::wstring(node.toString().cstr()));

   // A restart continues after the stored ids.
   InitCertificateActionLog();
   LogCertificateAction(CERTIFICATE_OPERATION_ISSUED, 7, 42, node, CERTIFICATE_TYPE_AGENT, certificate);
   // Two rows were stored before the restart, so the next id is 3. Counting from 1 again would
   // leave the highest id at 2.
   EXPECT_EQ(QueryValue(L"SELECT max(record_id) FROM certificate_action_log"), L"3");
   X509_free(certificate);
   X509_REQ_free(csr);
}
}
