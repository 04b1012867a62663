// Conversion of certificate mappings from public keys to fingerprints, on
// keys and a certificate the openssl command makes, with the fingerprint
// that command gives as the reference.
#include "tool-runner.h"
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <upgrade/shared-routines.h>
#include <algorithm>
#include <cstdio>

namespace
{
// Only standard output comes back, and the exit status is dropped. If a command fails or the pipe
// can't be opened, the sign is missing text, which the size checks in SetUp turn into a test
// failure.
std::string Shell(const std::string &command)
{
   std::string output;
   FILE *pipe = popen(command.c_str(), "r");
   if (pipe == nullptr)
      return output;
   char buffer[4096];
   size_t bytes;
   while ((bytes = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      output.append(buffer, bytes);
   pclose(pipe);
   return output;
}

// The leading :: picks the C function, because the overloaded std::toupper could leave the
// template argument ambiguous.
std::string Upper(std::string text)
{
   std::transform(text.begin(), text.end(), text.begin(), ::toupper);
   return text;
}

// One RSA key: its PKCS#1 public form and a certificate in hexadecimal, and its fingerprint.
struct KeyMaterial
{
   std::string pkcs1Hex, certificateHex, fingerprint;
};

// The static local is filled on the first call and then shared, so the slow key generation runs
// once per process and rows and expectations in both engines' tests come from the same key.
const KeyMaterial &Material()
{
   static KeyMaterial material = [] {
      std::string folder = MakeTempFolder();
      std::string key = folder + "/key.pem", pub = folder + "/pub.pem";
      Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key + " 2>/dev/null");
      Shell("openssl pkey -in " + key + " -pubout -out " + pub + " 2>/dev/null");
      // -v matters: without it od replaces repeated lines with an asterisk, which would corrupt
      // the hexadecimal text.
      const std::string toHex = " 2>/dev/null | od -An -v -tx1 | tr -d ' \\n'";
      KeyMaterial m;
      m.pkcs1Hex = Shell("openssl rsa -pubin -in " + pub + " -RSAPublicKey_out -outform DER" + toHex);
      m.certificateHex = Shell("openssl req -x509 -key " + key + " -subj /CN=mapping -days 1 -outform DER" + toHex);
      // The hash covers the DER that openssl pkey writes, which wraps the key with its algorithm
      // identifier, so hashing the bytes of pkcs1Hex gives another value. sha256sum prints a file
      // name after the digest; the first 64 characters are the 32 bytes in hexadecimal.
      m.fingerprint = Upper(Shell("openssl pkey -pubin -in " + pub + " -outform DER 2>/dev/null | sha256sum").substr(0, 64));
      return m;
   }();
   return material;
}

class PublicKeyMappingTest : public testing::TestWithParam<Engine>
{
 protected:
   FreshDatabase m_db{GetParam()};

   void SetUp() override
   {
      ASSERT_EQ(Material().fingerprint.size(), 64u);
      ASSERT_GT(Material().pkcs1Hex.size(), 256u);
      // ConvertPublicKeyMappings takes no connection, so the global handle and syntax must both
      // match this test's engine before it is called.
      g_dbHandle = m_db.connect();
      ASSERT_NE(g_dbHandle, nullptr);
      g_dbSyntax = (GetParam() == Engine::SQLite) ? DB_SYNTAX_SQLITE : DB_SYNTAX_PGSQL;
      for (const wchar_t *sql :
           {L"CREATE TABLE nodes (id integer not null, agent_cert_mapping_method integer not null, agent_cert_mapping_data varchar(4000) null)",
            L"CREATE TABLE users (id integer not null, cert_mapping_method integer not null, cert_mapping_data text null)"})
         ASSERT_TRUE(DBQuery(g_dbHandle, sql));
   }
   void TearDown() override
   {
      DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
   }
   void insert(const char *table, int id, const std::string &data)
   {
      // The text NULL goes in unquoted and becomes an SQL null; other data becomes a string
      // literal. The 1 in the row is the mapping method that the conversion queries select.
      std::string value = (data == "NULL") ? data : "'" + data + "'";
      ASSERT_TRUE(m_db.exec("INSERT INTO " + std::string(table) + " VALUES (" + std::to_string(id) + ",1," + value + ")"));
   }
   std::string data(const char *table, const char *column, int id)
   {
      return m_db.queryValue("SELECT " + std::string(column) + " FROM " + table + " WHERE id=" + std::to_string(id));
   }
};

TEST_P(PublicKeyMappingTest, KeysBecomeFingerprintsAndTheRestIsKeptOrRemoved)
{
   const KeyMaterial &m = Material();
   struct Case
   {
      int id;
      std::string stored, converted;
      bool warns;
   };
   // Blanks around a key are ignored (2). Text that is no key (1234) and a certificate, though
   // valid hexadecimal (4), become null with a warning. Null and blank values stay as they are,
   // silently (5, 6). A 64-digit value counts as already converted, and its lower-case "ab" shows
   // that it isn't even rewritten in upper case (7).
   const Case cases[] = {
       {1, m.pkcs1Hex, m.fingerprint, false},
       {2, "  " + m.pkcs1Hex + " \t", m.fingerprint, false},
       {1234, "A", "<null>", true},
       {4, m.certificateHex, "<null>", true},
       {5, "NULL", "<null>", false},
       {6, "   ", "   ", false},
       {7, "ab" + m.fingerprint.substr(2), "ab" + m.fingerprint.substr(2), false},
   };
   for (const Case &c : cases)
      insert("nodes", c.id, c.stored);
   insert("users", 1, m.pkcs1Hex);

   testing::internal::CaptureStdout();
   EXPECT_TRUE(ConvertPublicKeyMappings(L"SELECT id,agent_cert_mapping_data FROM nodes WHERE agent_cert_mapping_method=1",
                                        L"UPDATE nodes SET agent_cert_mapping_data=? WHERE id=?", DB_SQLTYPE_VARCHAR, L"node"));
   EXPECT_TRUE(ConvertPublicKeyMappings(L"SELECT id,cert_mapping_data FROM users WHERE cert_mapping_method=1",
                                        L"UPDATE users SET cert_mapping_data=? WHERE id=?", DB_SQLTYPE_TEXT, L"user"));
   std::string output = testing::internal::GetCapturedStdout();

   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.id);
      EXPECT_EQ(data("nodes", "agent_cert_mapping_data", c.id), c.converted);
      // The brackets keep ids apart: "[4]" isn't found inside "[1234]".
      std::string warning = "WARNING: public key certificate mapping for node [" + std::to_string(c.id) +
                            "] cannot be converted to public key fingerprint and was removed\n";
      EXPECT_EQ(output.find(warning) != std::string::npos, c.warns) << output;
   }
   EXPECT_EQ(data("users", "cert_mapping_data", 1), m.fingerprint);
   EXPECT_EQ(output.find("user ["), std::string::npos) << output;
}

TEST_P(PublicKeyMappingTest, FailedReadOrUpdateFails)
{
   // The row must hold a convertible key, or the second call would have nothing to update and
   // never reach the bad column.
   insert("nodes", 1, Material().pkcs1Hex);
   testing::internal::CaptureStdout();
   EXPECT_FALSE(ConvertPublicKeyMappings(L"SELECT id,data FROM no_such_table", L"UPDATE nodes SET agent_cert_mapping_data=? WHERE id=?",
                                         DB_SQLTYPE_VARCHAR, L"node"));
   EXPECT_FALSE(ConvertPublicKeyMappings(L"SELECT id,agent_cert_mapping_data FROM nodes",
                                         L"UPDATE nodes SET no_such_column=? WHERE id=?", DB_SQLTYPE_VARCHAR, L"node"));
   // The text is discarded, but the capture has to end here, since googletest allows only one at a
   // time.
   testing::internal::GetCapturedStdout();
   EXPECT_EQ(data("nodes", "agent_cert_mapping_data", 1), Material().pkcs1Hex);
}

INSTANTIATE_TEST_SUITE_P(Engines, PublicKeyMappingTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
