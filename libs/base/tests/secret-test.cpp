// Stored passwords: narrow and wide round trips, a new salt each time, text that does not decrypt
// left as it is, small buffers refused, and the agents' secret login from the environment.
#include <gtest/gtest.h>
#include "ovsecret.h"

#include <string>

// Encrypts passwords under a login name and checks that only the same login brings them back.
// Encrypted text starts with a fixed prefix, and decryption reports by its result whether the text
// was really decrypted. When it was not, the output receives the input as it stands, so callers
// can pass plain and encrypted values through the same call. The last test changes the process
// environment, which the other tests here do not depend on.
TEST(Secret, RoundTripsNarrowAndWide)
{
   const char *passwords[] = {"", "p", "exactly-thirty-one-bytes-long!!", "a password longer than sixty-three bytes, which must survive whole",
                               "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"};
   for (const char *password : passwords)
   {
      char encrypted[512];
      ASSERT_TRUE(EncryptPasswordA("orvane", password, encrypted, sizeof(encrypted))) << password;
      EXPECT_EQ(strncmp(encrypted, ENCRYPTED_PASSWORD_PREFIX, strlen(ENCRYPTED_PASSWORD_PREFIX)), 0);
      // An empty string is found in any text, and a single letter could turn up in the encrypted
      // text by chance, so short passwords are left out.
      if (strlen(password) > 4)
      {
         EXPECT_EQ(strstr(encrypted, password), nullptr) << "plain text must not show";
      }

      char decrypted[256];
      EXPECT_TRUE(DecryptPasswordA("orvane", encrypted, decrypted, sizeof(decrypted)));
      EXPECT_STREQ(decrypted, password);

      // In place, as configuration loaders do it.
      EXPECT_TRUE(DecryptPasswordA("orvane", encrypted, encrypted, sizeof(encrypted)));
      EXPECT_STREQ(encrypted, password);
   }

   wchar_t wideEncrypted[512];
   // The wide calls take the buffer size in characters, not bytes, so sizeof would overstate it.
   ASSERT_TRUE(EncryptPasswordW(L"dbuser", L"s\u00E9cret \u20AC", wideEncrypted, 512));
   wchar_t wideDecrypted[256];
   EXPECT_TRUE(DecryptPasswordW(L"dbuser", wideEncrypted, wideDecrypted, 256));
   EXPECT_STREQ(wideDecrypted, L"s\u00E9cret \u20AC");

   // The two widths share one form.
   char narrowEncrypted[512];
   ASSERT_TRUE(EncryptPasswordA("dbuser", "shared", narrowEncrypted, sizeof(narrowEncrypted)));
   // Each char becomes one wchar_t, so the wide call gets exactly the characters the narrow one
   // wrote.
   std::wstring asWide(narrowEncrypted, narrowEncrypted + strlen(narrowEncrypted));
   EXPECT_TRUE(DecryptPasswordW(L"dbuser", asWide.c_str(), wideDecrypted, 256));
   EXPECT_STREQ(wideDecrypted, L"shared");
}

TEST(Secret, EncryptionIsSaltedPerCall)
{
   char first[256], second[256];
   ASSERT_TRUE(EncryptPasswordA("orvane", "same", first, sizeof(first)));
   ASSERT_TRUE(EncryptPasswordA("orvane", "same", second, sizeof(second)));
   // Equal passwords give different texts, so stored values cannot be compared to find out whether
   // a password changed.
   EXPECT_STRNE(first, second);
}

TEST(Secret, TextNotDecryptableIsReturnedUnchanged)
{
   char encrypted[256];
   ASSERT_TRUE(EncryptPasswordA("alice", "topsecret", encrypted, sizeof(encrypted)));
   std::string tampered = encrypted;
   // Picks B when the character is already A, so the changed text is sure to differ from the
   // original.
   tampered[tampered.size() - 3] = (tampered[tampered.size() - 3] == 'A') ? 'B' : 'A';

   struct Case
   {
      const char *login;
      const char *text;
   } cases[] = {
      {"alice", "plain password"},
      {"alice", "c2VjcmV0IHBhc3N3b3JkIGJ1dCBub3Qgb3Vycw=="}, // Base64, but not our form
      {"alice", "ovenc1:not base64!"},
      {"alice", "ovenc1:"},
      {"bob", encrypted},                                     // another login
      {"alice", tampered.c_str()},
   };
   for (const auto &c : cases)
   {
      // Filled beforehand, so a call that failed without writing the output would be noticed.
      char out[256] = "junk";
      EXPECT_FALSE(DecryptPasswordA(c.login, c.text, out, sizeof(out))) << c.text;
      EXPECT_STREQ(out, c.text);
   }

   wchar_t wideOut[256];
   EXPECT_FALSE(DecryptPasswordW(L"alice", L"plain", wideOut, 256));
   EXPECT_STREQ(wideOut, L"plain");
}

TEST(Secret, BuffersTooSmallAreRefused)
{
   char encrypted[256];
   EXPECT_FALSE(EncryptPasswordA("orvane", "password", encrypted, 20));
   ASSERT_TRUE(EncryptPasswordA("orvane", "a longer password", encrypted, sizeof(encrypted)));
   char small[8];
   EXPECT_FALSE(DecryptPasswordA("orvane", encrypted, small, sizeof(small))) << "a cut password would be wrong";
   // The refused call still leaves a terminated string of 7 characters in the 8-byte buffer, so a
   // caller must go by the result and not by the content.
   EXPECT_EQ(strlen(small), 7u);
}

TEST(Secret, AgentSecretLoginFollowsTheEnvironment)
{
   struct Case
   {
      const char *value; // null: unset
      const char *login;
   };
   // An empty variable counts as unset, and both give the default login.
   for (Case c : {Case{nullptr, "secret"}, Case{"", "secret"}, Case{"site-login", "site-login"}})
   {
      if (c.value != nullptr)
         setenv("ORVANE_AGENT_SECRET_LOGIN", c.value, 1);
      else
         unsetenv("ORVANE_AGENT_SECRET_LOGIN");
      // The variable changes between calls within one process, so the login has to follow its
      // current value and not the first one seen.
      EXPECT_STREQ(AgentSecretLogin(), c.login) << (c.value != nullptr ? c.value : "(unset)");
   }
   // Leaves the variable unset, so later tests in the same process get the default.
   unsetenv("ORVANE_AGENT_SECRET_LOGIN");
}
