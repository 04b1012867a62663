// Certificate logins of users: certificates of a users' CA and of others
// made by the openssl command line, challenges signed by `openssl dgst`,
// each mapping method as a table, and the refusals: a wrong signature, an
// untrusted issuer, an agent certificate of the internal CA, a certificate
// revoked before start-up and one revoked later and seen after the
// scheduled reload of the lists.
#include "openssl-folder.h"

#include <ovcore-kernel-config.h>
#include <ovcore-security-ca.h>
#include <ovcore-security-user-certificates.h>
#include <ovcore-security.h>

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <vector>

namespace
{
// A request extension in OpenSSL's configuration syntax: the first line points at the section
// [template], which supplies the two members of the SEQUENCE. Alice alone is issued with it, so
// the template id cases can match 1.2.3.4.5 on her certificate and must fail on bob's.
const char TEMPLATE_EXTENSION[] = "1.3.6.1.4.1.311.21.7=ASN1:SEQUENCE:template\n[template]\nid=OID:1.2.3.4.5\nmajor=INTEGER:100";

// All files, certificates and global lists are made once for the suite and shared by its tests.
// login() finds its input by name: holder.crt, signer.sig and the one challenge.bin. Carol belongs
// to the reload test, because her revocation stays in the users' list from then on.
class UserCertificateLoginTest : public testing::Test
{
 protected:
   // The order matters: CAs come before the certificates they issue, the challenge before its
   // signatures, and dave's revocation before the store is loaded, so that he is already on the
   // list as loaded.
   static void SetUpTestSuite()
   {
      s_folder = new OpenSSLFolder();
      OpenSSLFolder &f = *s_folder;
      ASSERT_TRUE(f.makeCA("users"));
      ASSERT_TRUE(f.makeCA("others"));
      ASSERT_TRUE(f.makeCA("agents"));
      ASSERT_TRUE(f.issue("users", "alice", "/O=Example/CN=alice", TEMPLATE_EXTENSION));
      ASSERT_TRUE(f.issue("users", "bob", "/O=Example/CN=bob"));
      ASSERT_TRUE(f.issue("users", "carol", "/O=Example/CN=carol"));
      ASSERT_TRUE(f.issue("users", "dave", "/O=Example/CN=dave"));
      // The subject is the same as alice's, so a refusal of mallory tests the issuer and not the
      // name.
      ASSERT_TRUE(f.issue("others", "mallory", "/O=Example/CN=alice"));
      ASSERT_TRUE(f.revoke("users", "dave"));
      ASSERT_TRUE(f.run("x509 -in alice.crt -pubkey -noout -out alice.pub"));
      // ValidateUserCertificate receives the signature with a length but the challenge without
      // one, so the 256 bytes have to agree with what the check expects. The bytes are random and
      // may include zeros, hence the copy by range into the string.
      std::vector<uint8_t> challenge(256);
      RAND_bytes(challenge.data(), 256);
      f.write("challenge.bin", std::string(challenge.begin(), challenge.end()));
      for (const char *user : {"alice", "bob", "carol", "dave", "mallory"})
         ASSERT_TRUE(f.run(std::string("dgst -sha1 -sign ") + user + ".key -out " + user + ".sig challenge.bin"));

      // LoadInternalCACertificate takes no arguments and finds its files through these globals, so
      // they are filled first. The CA must in turn be loaded before MakeAgentCertificate can issue
      // from it.
      wcslcpy(g_internalCACertificate.certificate, f.widePath("agents.crt").c_str(), MAX_PATH);
      wcslcpy(g_internalCACertificate.key, f.widePath("agents.key").c_str(), MAX_PATH);
      ASSERT_TRUE(LoadInternalCACertificate());
      MakeAgentCertificate();
      // Both lists are emptied first so that entries from elsewhere cannot influence a login. Only
      // the users' CA is added: the CAs "others" and "agents" stay out, which the refusals depend
      // on. The store is loaded last, once both lists are complete.
      g_trustedCertificates.clear();
      g_trustedCertificates.add(f.widePath("users.crt").c_str());
      g_crlList.clear();
      g_crlList.add(f.widePath("users.crl").c_str());
      LoadTrustedCertificateStore();
   }
   // The global lists hold paths into the folder, so they are emptied before the folder object
   // goes.
   static void TearDownTestSuite()
   {
      g_trustedCertificates.clear();
      g_crlList.clear();
      CleanupInternalCACertificate();
      delete s_folder;
   }

   // A certificate the server's own CA issued, with the CN of a user.
   static void MakeAgentCertificate()
   {
      ASSERT_TRUE(s_folder->run("req -new -newkey rsa:2048 -nodes -subj /CN=alice -keyout agent.key -out agent.csr"));
      FILE *file = fopen(s_folder->path("agent.csr").c_str(), "r");
      X509_REQ *request = PEM_read_X509_REQ(file, nullptr, nullptr, nullptr);
      fclose(file);
      // The certificate is issued by the server's own function rather than by the command line, so
      // it is the kind an agent would really hold. It is then written as agent.crt, where login()
      // finds it like the others.
      X509 *certificate = IssueCertificate(request, "node", "alice", 2, false);
      ASSERT_NE(certificate, nullptr);
      file = fopen(s_folder->path("agent.crt").c_str(), "w");
      PEM_write_X509(file, certificate);
      fclose(file);
      X509_free(certificate);
      X509_REQ_free(request);
      // Signed with the matching key, so the signature gives no reason for a refusal. This cannot
      // join the loop over the users, since agent.key does not exist at that point.
      ASSERT_TRUE(s_folder->run("dgst -sha1 -sign agent.key -out agent.sig challenge.bin"));
   }

   // Gives null when the file is missing or holds no readable certificate. The caller owns the
   // result and releases it with X509_free.
   static X509 *certificate(const std::string &name)
   {
      FILE *file = fopen(s_folder->path(name + ".crt").c_str(), "r");
      X509 *certificate = (file != nullptr) ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
      if (file != nullptr)
         fclose(file);
      return certificate;
   }

   // The login of the certificate of holder with the signature of signer.
   static bool login(const std::string &holder, const std::string &signer, const wchar_t *loginName, CertificateMappingMethod method,
                     const wchar_t *data)
   {
      // A missing certificate also yields false, which a test of a refusal would take for success.
      // The expectation makes that case fail visibly.
      X509 *cert = certificate(holder);
      EXPECT_NE(cert, nullptr) << holder;
      // Kept in named strings because the call below works on pointers into them.
      std::string challenge = s_folder->read("challenge.bin");
      std::string signature = s_folder->read(signer + ".sig");
      bool valid = (cert != nullptr) && ValidateUserCertificate(cert, loginName, reinterpret_cast<const uint8_t *>(challenge.data()),
                                                                reinterpret_cast<const uint8_t *>(signature.data()), signature.size(),
                                                                method, data);
      X509_free(cert);
      return valid;
   }

   // The expected value for mapping by public key: SHA-256 over the DER form of the whole public
   // key structure, as 64 hex digits. It is computed by the command line, so it does not depend on
   // the server's own hashing.
   static std::wstring aliceFingerprint()
   {
      FILE *file = fopen(s_folder->path("alice.pub").c_str(), "r");
      EVP_PKEY *key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
      fclose(file);
      // openssl's own digest of the DER key, lower-cased.
      unsigned char *der = nullptr;
      // With a null pointer as its target, i2d_PUBKEY allocates the buffer itself, so it is
      // released with OPENSSL_free.
      int size = i2d_PUBKEY(key, &der);
      EVP_PKEY_free(key);
      s_folder->write("alice.pub.der", std::string(reinterpret_cast<char *>(der), size));
      OPENSSL_free(der);
      EXPECT_TRUE(s_folder->run("dgst -sha256 -r -out alice.fp alice.pub.der"));
      // With -r the digest comes first and the file name follows. The 32 bytes of SHA-256 make 64
      // hex digits, so the rest is cut off.
      std::string digest = s_folder->read("alice.fp").substr(0, 64);
      return std::wstring(digest.begin(), digest.end());
   }

   static OpenSSLFolder *s_folder;
};
OpenSSLFolder *UserCertificateLoginTest::s_folder = nullptr;

// Each row logs in alice with her own signature and a trusted issuer, so the outcome depends on
// the mapping alone.
TEST_F(UserCertificateLoginTest, MappingMethods)
{
   std::wstring fingerprint = aliceFingerprint();
   struct Case
   {
      const char *name;
      const wchar_t *login;
      CertificateMappingMethod method;
      std::wstring data;
      bool accepted;
   };
   const Case cases[] = {
       {"subject", L"a", MAP_CERTIFICATE_BY_SUBJECT, L"O=Example,CN=alice", true},
       {"subject in other letter case", L"a", MAP_CERTIFICATE_BY_SUBJECT, L"o=example,cn=ALICE", true},
       {"subject of another user", L"a", MAP_CERTIFICATE_BY_SUBJECT, L"O=Example,CN=bob", false},
       {"fingerprint in lower case", L"a", MAP_CERTIFICATE_BY_PUBKEY, fingerprint, true},
       {"fingerprint of another key", L"a", MAP_CERTIFICATE_BY_PUBKEY, std::wstring(64, L'A'), false},
       {"empty fingerprint", L"a", MAP_CERTIFICATE_BY_PUBKEY, L"", false},
       {"CN as the login name", L"alice", MAP_CERTIFICATE_BY_CN, L"", true},
       {"CN as the login name in other case", L"ALICE", MAP_CERTIFICATE_BY_CN, L"", true},
       {"CN not the login name", L"bob", MAP_CERTIFICATE_BY_CN, L"", false},
       {"CN as the data", L"someone", MAP_CERTIFICATE_BY_CN, L"Alice", true},
       {"CN other than the data", L"alice", MAP_CERTIFICATE_BY_CN, L"bob", false},
       {"template id", L"a", MAP_CERTIFICATE_BY_TEMPLATE_ID, L"1.2.3.4.5", true},
       {"other template id", L"a", MAP_CERTIFICATE_BY_TEMPLATE_ID, L"1.2.3.4", false},
       {"empty template id", L"a", MAP_CERTIFICATE_BY_TEMPLATE_ID, L"", false},
       {"unknown method", L"alice", static_cast<CertificateMappingMethod>(7), L"", false},
   };
   for (const Case &c : cases)
      EXPECT_EQ(login("alice", "alice", c.login, c.method, c.data.c_str()), c.accepted) << c.name;
   EXPECT_FALSE(login("bob", "bob", L"bob", MAP_CERTIFICATE_BY_TEMPLATE_ID, L"1.2.3.4.5")) << "a certificate without template id";
   EXPECT_TRUE(login("alice", "alice", L"alice", MAP_CERTIFICATE_BY_CN, nullptr)) << "no mapping data counts as empty";
}

TEST_F(UserCertificateLoginTest, Refusals)
{
   // The accepted login comes first, to show that the setup works and that the refusals below have
   // their own causes. Each of those changes one condition and keeps the name mapping satisfied.
   EXPECT_TRUE(login("bob", "bob", L"bob", MAP_CERTIFICATE_BY_CN, L""));
   EXPECT_FALSE(login("bob", "alice", L"bob", MAP_CERTIFICATE_BY_CN, L"")) << "signed with another key";
   EXPECT_FALSE(login("mallory", "mallory", L"alice", MAP_CERTIFICATE_BY_CN, L"")) << "issuer not trusted";
   EXPECT_FALSE(login("agent", "agent", L"alice", MAP_CERTIFICATE_BY_CN, L"")) << "an agent certificate of the internal CA";
   EXPECT_FALSE(login("dave", "dave", L"dave", MAP_CERTIFICATE_BY_CN, L"")) << "revoked before the lists were loaded";
}

// The revocation changes the list on disk, while the loaded store keeps its earlier state until
// ReloadCRLsTask runs. The login before the revocation proves that carol was valid at first.
TEST_F(UserCertificateLoginTest, RevocationSeenAfterScheduledReload)
{
   ASSERT_TRUE(login("carol", "carol", L"carol", MAP_CERTIFICATE_BY_CN, L""));
   ASSERT_TRUE(s_folder->revoke("users", "carol"));
   EXPECT_TRUE(login("carol", "carol", L"carol", MAP_CERTIFICATE_BY_CN, L"")) << "the list as loaded still holds";
   // Called directly in place of the scheduler, so the test need not wait for a scheduled time.
   ReloadCRLsTask(nullptr);
   EXPECT_FALSE(login("carol", "carol", L"carol", MAP_CERTIFICATE_BY_CN, L""));
   EXPECT_TRUE(login("bob", "bob", L"bob", MAP_CERTIFICATE_BY_CN, L"")) << "others stay valid";
}
}
