// The configuration tree as the console prints it: which keys hold secrets, and their values masked
// while the rest are shown.
#include "server-internal.h"

#include <gtest/gtest.h>
#include <ovconfig.h>

#include <cstring>
#include <string>
#include <vector>

// Checks the secret-key rule on its own, then as the filter that Config::print uses for masking.
// The table has a name for each secret word, in mixed and lower case. A word counts anywhere in
// the name, so DBPasswordCommand is secret, while ServerCertificateKey is not, since "key" alone
// is no secret word.
TEST(SecretConfigKeys, Table)
{
   static const struct
   {
      const wchar_t *name;
      bool secret;
   } cases[] = {{L"DBPassword", true},
                {L"DBEncryptedPassword", true},
                {L"ServerCertificatePassword", true},
                {L"InternalCACertificatePassword", true},
                {L"AuditLogKey", true},
                {L"AppRoleSecretId", true},
                {L"ApiToken", true},
                {L"KeyPassPhrase", true},
                {L"dbpassword", true},
                {L"DBLogin", false},
                {L"DBPasswordCommand", true},
                {L"ServerCertificateKey", false},
                {L"AuditLogKeyLogin", true},
                {L"LogFile", false}};
   for (const auto &c : cases)
      EXPECT_EQ(IsSecretConfigKey(c.name), c.secret) << c.name;
}

TEST(ConfigTree, SecretValuesAreMaskedAndTheRestShown)
{
   const char text[] = "DBLogin = monitor\n"
                       "DBPassword = hunter2\n"
                       "Module = a.ovm\n"
                       "Module = b.ovm\n"
                       "[VAULT]\n"
                       "AppRoleSecretId = s-123\n"
                       "URL = https://vault\n";
   Config config;
   ASSERT_TRUE(config.loadConfigFromMemory(text, strlen(text), L"server"));

   std::vector<std::wstring> lines;
   config.print([&lines](const wchar_t *line) { lines.emplace_back(line); }, IsSecretConfigKey);

   // The name given to loadConfigFromMemory heads the top level, and both Module entries keep
   // their own line. The mask has a fixed length: the 7 characters of hunter2 and the 5 of s-123
   // both become eight asterisks.
   std::vector<std::wstring> expected = {
       L"server", L"   DBLogin = monitor",          L"   DBPassword = ********", L"   Module = a.ovm", L"   Module = b.ovm",
       L"VAULT",  L"   AppRoleSecretId = ********", L"   URL = https://vault"};
   EXPECT_EQ(lines, expected);
   // EXPECT_EQ does not end the test, so after a mismatch these checks still tell whether a secret
   // got out.
   for (const std::wstring &line : lines)
   {
      EXPECT_EQ(line.find(L"hunter2"), std::wstring::npos);
      EXPECT_EQ(line.find(L"s-123"), std::wstring::npos);
   }
}
