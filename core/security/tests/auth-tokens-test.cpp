// Authentication tokens on a database made by the creation script, with the tokens' clock
// moved by the test: the four types through expiry and maximum lifetime, single-use tokens
// raced by two consumers, revocation, the hourly clean-up, persistent rows saved and loaded,
// the console listing, and no token value in the database or the log.
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-console.h>
#include <ovcore-security-tokens.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovrcc.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvbufferconsole.h>
#include <ovtext.h>

#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <cwctype>
#include <thread>

namespace
{
// Seconds that TestClock reports, moved by plain assignment so that hours pass without waiting. It
// is atomic because the token functions are also called from the two consumer threads of the race
// test.
std::atomic<time_t> s_now{0};

time_t TestClock()
{
   return s_now;
}

// The result is converted to a std::wstring before the local buffer goes out of scope, so the text
// can be kept after the token is gone.
std::wstring Text(const UserAuthenticationToken &token)
{
   wchar_t text[AUTH_TOKEN_TEXT_SIZE];
   return token.toStringW(text);
}

// Used to compare hexadecimal and token texts without regard to case, and to make the upper-case
// spelling of a token. The argument is taken by value, so the caller's text stays as it was.
std::wstring Upper(std::wstring text)
{
   std::transform(text.begin(), text.end(), text.begin(), towupper);
   return text;
}

// The digest covers the AUTH_TOKEN_SIZE raw bytes of the token, not its text form. Two digits for
// each of the 32 digest bytes plus the terminator make a buffer of 65 characters.
std::wstring HashHex(const UserAuthenticationToken &token)
{
   uint8_t hash[SHA256_DIGEST_LENGTH];
   SHA256(token.value, AUTH_TOKEN_SIZE, hash);
   wchar_t text[SHA256_DIGEST_LENGTH * 2 + 1];
   return BinToStrW(hash, SHA256_DIGEST_LENGTH, text);
}

// Not a pure query: a nonzero extendBy can move the expiry forward, and a token found to be
// expired is dropped, so a second call can fail for another reason than the first.
bool Validates(const UserAuthenticationToken &token, uint32_t extendBy = 0)
{
   uint32_t userId = 0;
   return ValidateAuthenticationToken(token, &userId, extendBy, nullptr, nullptr);
}

// For a single-use token a success uses it up, so calling this twice gives true and then false.
// Tokens of other types stay in place.
bool Consumes(const UserAuthenticationToken &token)
{
   uint32_t userId = 0;
   return ConsumeAuthenticationToken(token, &userId, nullptr);
}

// Copies the listing out of the console while the console still exists; tests search the returned
// text.
std::wstring ShowTokens()
{
   StringBufferConsole console;
   ShowAuthenticationTokens(&console);
   return console.getOutput().cstr();
}

// Fixture for tests on the shared token store. The clock is installed for the length of a suite,
// the users stay for the whole run, and tokens, rows and the lifetime setting are put back around
// each test, so tests may run in any order.
class AuthTokenTest : public ::testing::Test
{
 protected:
   // Static, so that the IDs outlive a single test and are shared with the derived parameterized
   // fixture. Zero means that the users have not been made yet.
   static inline uint32_t s_userId = 0;
   static inline uint32_t s_otherUserId = 0;
   static inline uint32_t s_groupId = 0;
   // The time at which tests issue their tokens, unless they move the clock first. Expected expiry
   // times are written as START plus seconds, which makes them exact rather than approximate.
   static constexpr time_t START = 1700000000;

   // Once for each suite of this fixture; the users are made by the first.
   static void SetUpTestSuite()
   {
      // Must come before the early return below: the teardown of the previous suite has reset the
      // clock, and the parameterized suite runs this method again.
      SetAuthTokensClock(TestClock);
      // The users made for an earlier suite still exist, so making them under the same names again
      // is skipped.
      if (s_userId != 0)
         return;
      ASSERT_TRUE(InitIdTable());
      ASSERT_EQ(CreateNewUser(L"token-owner", false, &s_userId), RCC_SUCCESS);
      ASSERT_EQ(CreateNewUser(L"token-other", false, &s_otherUserId), RCC_SUCCESS);
      ASSERT_EQ(CreateNewUser(L"token-group", true, &s_groupId), RCC_SUCCESS);
   }
   static void TearDownTestSuite() { SetAuthTokensClock(nullptr); }

   void SetUp() override
   {
      // An earlier test may have left the clock hours or decades ahead, so it goes back before
      // anything is issued.
      s_now = START;
      // One day, the maximum that applies to tokens issued with a maxLifetime of 0. Writing it
      // before each test undoes the values that the lifetime cases leave behind.
      ASSERT_TRUE(ConfigWriteUInt32(L"RestAPI.AuthTokenMaxLifetime", 86400, true));
   }
   void TearDown() override
   {
      // Clearing the table alone would leave the tokens held in memory, where later listings and
      // hourly checks would still meet them. Revoking by user reaches those, and the table is
      // emptied afterwards.
      RevokeAuthenticationTokensForUser(s_userId);
      RevokeAuthenticationTokensForUser(s_otherUserId);
      ClearTables({L"auth_tokens"});
   }

   // Returns a copy of the token value, so tests that need the ID or the expiry call
   // IssueAuthenticationToken themselves. A failure is reported with EXPECT because ASSERT needs a
   // void function; the test then goes on with a default token.
   static UserAuthenticationToken Issue(AuthenticationTokenType type, uint32_t validFor, uint32_t maxLifetime = 0,
                                        uint32_t userId = s_userId)
   {
      auto descriptor = IssueAuthenticationToken(userId, validFor, type, L"test token", maxLifetime);
      EXPECT_NE(descriptor, nullptr);
      return (descriptor != nullptr) ? descriptor->token : UserAuthenticationToken();
   }
};

TEST_F(AuthTokenTest, TextFormRoundTripsInEitherCaseAndOtherTextsNeverValidate)
{
   UserAuthenticationToken token = Issue(TOKEN_TYPE_SERVICE, 3600);
   std::wstring text = Text(token);
   ASSERT_EQ(text.size(), 32u);
   // The text form has no upper-case letters, so the Upper() variant below really is a different
   // spelling of the same token.
   EXPECT_EQ(text.find_first_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::wstring::npos);
   EXPECT_TRUE(Validates(UserAuthenticationToken::parseW(text.c_str())));
   EXPECT_TRUE(Validates(UserAuthenticationToken::parseW(Upper(text).c_str())));
   char narrow[AUTH_TOKEN_TEXT_SIZE];
   EXPECT_TRUE(Validates(UserAuthenticationToken::parseA(token.toStringA(narrow))));

   // The variants are one character short, one too long, ending in the digit 1, ending in a letter
   // outside ASCII, and 32 letters that belong to no issued token.
   for (const std::wstring &bad : {text.substr(0, 31), text + L"a", text.substr(0, 31) + L"1", text.substr(0, 31) + L"\u00e9",
                                   std::wstring(32, L'a')})
   {
      UserAuthenticationToken parsed = UserAuthenticationToken::parseW(bad.c_str());
      // Parsing signals no error: even a bad text gives a token of the full length. The refusal
      // therefore has to come from validation, which the next line checks.
      EXPECT_EQ(parsed.length, AUTH_TOKEN_SIZE);
      EXPECT_FALSE(Validates(parsed)) << bad.size();
   }
   EXPECT_EQ(ShowTokens().find(text), std::wstring::npos);
}

// One row of the lifetime table: how a token is issued, which setting is in force, and the two
// neighbouring seconds between which it stops being valid.
struct LifetimeCase
{
   // Becomes the last part of the test's name, so it must be unique and hold only characters that
   // GoogleTest allows there.
   const char *name;
   AuthenticationTokenType type;
   uint32_t validFor;
   // Passed when issuing. With 0 the setting below decides: in SettingBelowValidity a token valid
   // for 7200 seconds ends after 3600.
   uint32_t maxLifetime;
   // Value of RestAPI.AuthTokenMaxLifetime while the tokens are issued; 0 means no maximum.
   uint32_t settingMaxLifetime;
   // Seconds after issue at which a validation without extension is tried:
   // the last that passes and the first that fails.
   time_t lastGood;
   // One more than lastGood in the cases below, because the end is exclusive: a token valid for
   // 3600 seconds passes at 3599 and fails at 3600.
   time_t firstBad;
   // Log text expected right after the closing quote of the quoted part of the message. It tells
   // which of the two limits ended the token.
   const wchar_t *failure;
};

class AuthTokenLifetimeTest : public AuthTokenTest, public testing::WithParamInterface<LifetimeCase>
{
};

TEST_P(AuthTokenLifetimeTest, PassesUntilItsEnd)
{
   const LifetimeCase &c = GetParam();
   // Written before the tokens are issued and after SetUp has put the default of one day in place.
   ASSERT_TRUE(ConfigWriteUInt32(L"RestAPI.AuthTokenMaxLifetime", c.settingMaxLifetime, true));
   UserAuthenticationToken good = Issue(c.type, c.validFor, c.maxLifetime);
   // A second token with the same limits, left untouched until the failing second, so that its
   // failure cannot be a result of the successful validation before it.
   UserAuthenticationToken bad = Issue(c.type, c.validFor, c.maxLifetime);
   LogCapture log(4);
   s_now = START + c.lastGood;
   EXPECT_TRUE(Validates(good));
   s_now = START + c.firstBad;
   EXPECT_FALSE(Validates(bad));
   // Exactly one message is expected, since this is the first time an expired token is presented.
   // The capture began after issuing, so messages from issuing are not counted.
   EXPECT_EQ(log.count(std::wstring(L"\" ") + c.failure), 1u) << log.dump();
   EXPECT_FALSE(Validates(bad)) << "an expired token is dropped";
   EXPECT_TRUE(log.contains(L"\" does not exist"));
}

// Where two limits compete, the earlier one wins: MaxLifetimeBelowValidity would expire at 7200
// but ends at 600. PersistentIgnoresMaxLifetime has a maximum of 600 and a setting of 60, yet
// passes at 7199; its end is reported as the maximum lifetime because a persistent token's maximum
// equals its expiry.
INSTANTIATE_TEST_SUITE_P(
    Types, AuthTokenLifetimeTest,
    testing::Values(LifetimeCase{"ServiceByDisuse", TOKEN_TYPE_SERVICE, 3600, 0, 86400, 3599, 3600, L"has expired"},
                    LifetimeCase{"MaxLifetimeBelowValidity", TOKEN_TYPE_EPHEMERAL, 7200, 600, 86400, 599, 600, L"has reached maximum lifetime"},
                    LifetimeCase{"SettingBelowValidity", TOKEN_TYPE_EPHEMERAL, 7200, 0, 3600, 3599, 3600, L"has reached maximum lifetime"},
                    LifetimeCase{"SettingZeroIsNoMaximum", TOKEN_TYPE_SERVICE, 90 * 86400, 0, 0, 90 * 86400 - 1, 90 * 86400, L"has expired"},
                    LifetimeCase{"PersistentIgnoresMaxLifetime", TOKEN_TYPE_PERSISTENT, 7200, 600, 60, 7199, 7200,
                                 L"has reached maximum lifetime"}),
    [](const testing::TestParamInfo<LifetimeCase> &info) { return info.param.name; });

TEST_F(AuthTokenTest, ExtensionMovesExpiryForwardButNeverPastTheMaximum)
{
   UserAuthenticationToken token = Issue(TOKEN_TYPE_SERVICE, 3600);
   uint32_t userId = 0;
   int64_t expiry = 0, maxExpiry = 0;
   // Steps of 3000 seconds stay inside the 3600 seconds gained each time, so the token never
   // lapses between validations. At 3000 the expiry moves to 6600, at 81000 to 84600. The last
   // step, 84000, would give 87600 and is held at 86400.
   for (time_t at = 3000; at < 86400; at += 3000)
   {
      s_now = START + at;
      ASSERT_TRUE(ValidateAuthenticationToken(token, &userId, 3600, &expiry, &maxExpiry)) << at;
      EXPECT_EQ(expiry, std::min<int64_t>(START + at + 3600, START + 86400));
      EXPECT_EQ(maxExpiry, START + 86400);
      EXPECT_EQ(userId, s_userId);
   }
   s_now = START + 86399;
   ASSERT_TRUE(ValidateAuthenticationToken(token, &userId, 1, &expiry, nullptr));
   EXPECT_EQ(expiry, START + 86400) << "a shorter extension does not move it back";
   LogCapture log(4);
   // Expiry and maximum now fall on the same second. The maximum is the one reported, and the
   // extension asked for does not rescue the token.
   s_now = START + 86400;
   EXPECT_FALSE(Validates(token, 3600));
   EXPECT_TRUE(log.contains(L"has reached maximum lifetime"));
}

TEST_F(AuthTokenTest, UnknownUsersAndGroupsGetNoToken)
{
   LogCapture log(4);
   // An ordinary group, the built-in group of everyone and an ID without a user are refused alike,
   // each with a different token type. The persistent attempt must not leave a row behind either.
   EXPECT_EQ(IssueAuthenticationToken(s_groupId, 3600, TOKEN_TYPE_SERVICE, nullptr, 0), nullptr);
   EXPECT_EQ(IssueAuthenticationToken(GROUP_EVERYONE, 3600, TOKEN_TYPE_EPHEMERAL, nullptr, 0), nullptr);
   EXPECT_EQ(IssueAuthenticationToken(0x3FFFFFF0, 3600, TOKEN_TYPE_PERSISTENT, nullptr, 0), nullptr);
   EXPECT_EQ(log.count(L"Cannot issue authentication token for unknown user"), 3u);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM auth_tokens"), L"0");
}

TEST_F(AuthTokenTest, SingleUseTokenPassesOnlyOneConsumption)
{
   UserAuthenticationToken token = Issue(TOKEN_TYPE_SINGLE_USE, 600);
   LogCapture log(5);
   // Plain validation refuses a single-use token but must not use it up: the consumption further
   // down still succeeds.
   EXPECT_FALSE(Validates(token));
   EXPECT_TRUE(log.contains(L"presented outside of login entry point"));
   uint32_t userId = 0;
   // Starts as a different type, so the comparison below holds only if the call really wrote the
   // value.
   AuthenticationTokenType type = TOKEN_TYPE_EPHEMERAL;
   EXPECT_TRUE(ConsumeAuthenticationToken(token, &userId, &type));
   EXPECT_EQ(userId, s_userId);
   EXPECT_EQ(type, TOKEN_TYPE_SINGLE_USE);
   EXPECT_TRUE(log.contains(L"consumed"));
   EXPECT_FALSE(Consumes(token));
   EXPECT_FALSE(Validates(token));

   UserAuthenticationToken service = Issue(TOKEN_TYPE_SERVICE, 600);
   EXPECT_TRUE(Consumes(service));
   EXPECT_TRUE(Consumes(service)) << "consuming other types leaves them in place";
}

TEST_F(AuthTokenTest, OfTwoRacingConsumersExactlyOneWins)
{
   // Thread timing differs from run to run, so one round proves little. Each of the 200 rounds
   // uses a fresh token.
   for (int round = 0; round < 200; round++)
   {
      UserAuthenticationToken token = Issue(TOKEN_TYPE_SINGLE_USE, 600);
      // Start gate: each thread counts itself in and yields until both are there, so that the two
      // calls overlap as closely as possible.
      std::atomic<int> ready{0};
      std::atomic<int> wins{0};
      auto consumer = [&] {
         ready++;
         while (ready < 2)
            std::this_thread::yield();
         if (Consumes(token))
            wins++;
      };
      std::thread first(consumer), second(consumer);
      // Both threads must end before wins is read and before the locals captured by reference go
      // out of scope.
      first.join();
      second.join();
      // Two wins would mean that the token was accepted twice, none that it was lost to both
      // consumers.
      ASSERT_EQ(wins, 1) << "round " << round;
   }
}

TEST_F(AuthTokenTest, RevocationByValueByIdAndByUser)
{
   UserAuthenticationToken byValue = Issue(TOKEN_TYPE_PERSISTENT, 3600);
   RevokeAuthenticationToken(byValue);
   EXPECT_FALSE(Validates(byValue));
   RevokeAuthenticationToken(byValue); // unknown: ignored

   auto ephemeral = IssueAuthenticationToken(s_userId, 3600, TOKEN_TYPE_EPHEMERAL, nullptr, 0);
   auto persistent = IssueAuthenticationToken(s_userId, 3600, TOKEN_TYPE_PERSISTENT, L"by id", 0);
   ASSERT_NE(persistent, nullptr);
   EXPECT_EQ(ephemeral->id, 0u);
   // Ephemeral tokens carry ID 0, so 0 cannot name a token. The call must report an invalid ID
   // instead of revoking whichever token happens to have it.
   EXPECT_EQ(RevokeAuthenticationToken(0, 0), RCC_INVALID_TOKEN_ID);
   EXPECT_EQ(RevokeAuthenticationToken(ephemeral->id, s_userId), RCC_INVALID_TOKEN_ID);
   // An ID that belongs to someone else gives a different error from an unknown one, and the token
   // goes on working, as the next line shows.
   EXPECT_EQ(RevokeAuthenticationToken(persistent->id, s_otherUserId), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Validates(persistent->token));
   EXPECT_EQ(RevokeAuthenticationToken(persistent->id, s_userId), RCC_SUCCESS);
   EXPECT_FALSE(Validates(persistent->token));
   // Revoking by ID a second time is an error, whereas revoking an unknown token by value is
   // silently ignored.
   EXPECT_EQ(RevokeAuthenticationToken(persistent->id, 0), RCC_INVALID_TOKEN_ID);

   // The user gets a persistent and a service token, so the revocation has to cover both types,
   // while the other user's token must survive in memory and in the table.
   UserAuthenticationToken mine = Issue(TOKEN_TYPE_PERSISTENT, 3600);
   UserAuthenticationToken mineToo = Issue(TOKEN_TYPE_SERVICE, 3600);
   UserAuthenticationToken theirs = Issue(TOKEN_TYPE_PERSISTENT, 3600, 0, s_otherUserId);
   RevokeAuthenticationTokensForUser(s_userId);
   EXPECT_FALSE(Validates(mine));
   EXPECT_FALSE(Validates(mineToo));
   EXPECT_TRUE(Validates(theirs));
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM auth_tokens WHERE user_id=" + std::to_wstring(s_userId)).c_str()), L"0");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM auth_tokens"), L"1");
}

TEST_F(AuthTokenTest, HourlyCheckDropsExpiredTokensAndTheirRows)
{
   UserAuthenticationToken live = Issue(TOKEN_TYPE_PERSISTENT, 7200);
   UserAuthenticationToken expired = Issue(TOKEN_TYPE_PERSISTENT, 3600);
   UserAuthenticationToken pastMaximum = Issue(TOKEN_TYPE_SERVICE, 7200, 1800);
   UserAuthenticationToken singleUse = Issue(TOKEN_TYPE_SINGLE_USE, 600);
   // At this second the live token has 3600 seconds left, the expired one is exactly at its end,
   // the third is past its maximum of 1800, and the single-use one ended at 600.
   s_now = START + 3600;
   LogCapture log(4);
   CheckUserAuthTokensTask(nullptr);
   // A persistent token's maximum is its expiry.
   EXPECT_EQ(log.count(L"has expired (max lifetime reached)"), 2u) << log.dump();
   // The shorter text is also part of the longer message, so this counts all three dropped tokens:
   // the two above and the single-use one.
   EXPECT_EQ(log.count(L"has expired"), 3u);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM auth_tokens"), L"1");
   // Cleared so that the count below covers just the three tokens presented after the check.
   log.clear();
   EXPECT_FALSE(Consumes(singleUse));
   EXPECT_FALSE(Validates(expired));
   EXPECT_FALSE(Validates(pastMaximum));
   EXPECT_EQ(log.count(L"does not exist"), 3u) << "gone before anyone presented them";
   EXPECT_TRUE(Validates(live));
}

TEST_F(AuthTokenTest, PersistentTokenIsStoredAsItsHashAndLoadsBack)
{
   auto issued = IssueAuthenticationToken(s_userId, 3600, TOKEN_TYPE_PERSISTENT, L"saved", 0);
   ASSERT_NE(issued, nullptr);
   std::wstring id = std::to_wstring(issued->id);
   EXPECT_EQ(QueryValue((L"SELECT user_id FROM auth_tokens WHERE id=" + id).c_str()), std::to_wstring(s_userId));
   EXPECT_EQ(QueryValue((L"SELECT issuing_time FROM auth_tokens WHERE id=" + id).c_str()), std::to_wstring(START));
   EXPECT_EQ(QueryValue((L"SELECT expiration_time FROM auth_tokens WHERE id=" + id).c_str()), std::to_wstring(START + 3600));
   EXPECT_EQ(QueryValue((L"SELECT description FROM auth_tokens WHERE id=" + id).c_str()), L"saved");
   // The column is brought to upper case before comparing, so the case in which the hash is stored
   // does not matter.
   EXPECT_EQ(Upper(QueryValue((L"SELECT token_data FROM auth_tokens WHERE id=" + id).c_str())), HashHex(issued->token));

   // As after a restart: the row, under a new ID, takes the place of the token issued in memory.
   ExecuteSQL((L"UPDATE auth_tokens SET id=" + std::to_wstring(issued->id + 1000) + L",expiration_time=" + std::to_wstring(START + 600) +
               L" WHERE id=" + id)
                  .c_str());
   // The changed ID and the earlier expiry tell the loaded row apart from the token still in
   // memory, which would have lasted until START + 3600.
   LoadAuthenticationTokens();
   uint32_t userId = 0;
   int64_t expiry = 0;
   // The value handed out at issue still works, because its hash matches the one in the row.
   ASSERT_TRUE(ValidateAuthenticationToken(issued->token, &userId, 0, &expiry, nullptr));
   EXPECT_EQ(userId, s_userId);
   EXPECT_EQ(expiry, START + 600);
   std::wstring listing = ShowTokens();
   // A loaded token has just its hash, from which the text cannot be rebuilt, so the listing shows
   // a placeholder where others show a masked text.
   EXPECT_NE(listing.find(L" " + std::to_wstring(issued->id + 1000) + L" | persistent | unavailable  |"), std::wstring::npos) << listing;
   EXPECT_EQ(RevokeAuthenticationToken(issued->id, 0), RCC_INVALID_TOKEN_ID) << "the token issued in memory is replaced";
   s_now = START + 600;
   EXPECT_FALSE(Validates(issued->token));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM auth_tokens"), L"0") << "an expired persistent token takes its row with it";
}

TEST_F(AuthTokenTest, PersistentExpiryIsClampedTo2038)
{
   LogCapture log(4);
   // 1700000000 + 4000000000 is 5700000000, far above 2147483647, the largest signed 32-bit time,
   // so the expiry is cut to that limit in memory and in the row.
   auto issued = IssueAuthenticationToken(s_userId, 4000000000u, TOKEN_TYPE_PERSISTENT, nullptr, 0);
   ASSERT_NE(issued, nullptr);
   EXPECT_TRUE(log.contains(L"Expiration time of persistent authentication token for user token-owner [" + std::to_wstring(s_userId) +
                            L"] clamped to 2038-01-19T03:14:07Z"));
   EXPECT_EQ(issued->expirationTime, 2147483647);
   EXPECT_EQ(QueryValue((L"SELECT expiration_time FROM auth_tokens WHERE id=" + std::to_wstring(issued->id)).c_str()), L"2147483647");

   // With the clock at the limit, 60 more seconds are cut back to the current time. Such a token
   // would end the moment it is issued, so none is returned.
   s_now = 2147483647;
   EXPECT_EQ(IssueAuthenticationToken(s_userId, 60, TOKEN_TYPE_PERSISTENT, nullptr, 0), nullptr);
   EXPECT_TRUE(log.contains(L"token would be already expired"));
}

TEST_F(AuthTokenTest, ConsoleListsEveryTokenMasked)
{
   auto service = IssueAuthenticationToken(s_userId, 3600, TOKEN_TYPE_SERVICE, nullptr, 0);
   auto persistent = IssueAuthenticationToken(s_otherUserId, 7200, TOKEN_TYPE_PERSISTENT, nullptr, 0);
   std::wstring listing = ShowTokens();
   // rfind with start position 0 matches at the very beginning or not at all, so this checks that
   // the listing opens with the header.
   EXPECT_EQ(listing.rfind(L" ID         | Type       | Token        | UID    | User name                | Expires at\n"
                           L"------------+------------+--------------+--------+--------------------------+----------------------\n",
                           0),
             0u)
       << listing;
   for (const auto &token : {service, persistent})
   {
      std::wstring text = Text(token->token);
      wchar_t line[256], user[64], expires[TIMESTAMP_TEXT_SIZE];
      // The expected row is built from the token itself. The mask keeps the first 4 and last 4 of
      // the 32 characters around four asterisks, which fills the column of 12.
      swprintf(line, 256, L" %10u | %-10ls | %-12ls | %6u | %-24ls | %ls\n", token->id, AuthenticationTokenTypeName(token->type),
               (text.substr(0, 4) + L"****" + text.substr(28)).c_str(), token->userId, ResolveUserId(token->userId, user, true),
               FormatTimestamp(token->expirationTime, expires));
      EXPECT_NE(listing.find(line), std::wstring::npos) << listing;
      EXPECT_EQ(listing.find(text), std::wstring::npos);
   }
}

TEST_F(AuthTokenTest, NoTokenValueReachesTheDatabaseOrTheLog)
{
   LogCapture log(9);
   std::vector<UserAuthenticationToken> tokens;
   // The order matters further down: tokens[0] is the persistent token that is left to expire,
   // tokens[1] the service token that is revoked.
   for (AuthenticationTokenType type : {TOKEN_TYPE_PERSISTENT, TOKEN_TYPE_SERVICE, TOKEN_TYPE_SINGLE_USE, TOKEN_TYPE_EPHEMERAL})
      tokens.push_back(Issue(type, 3600));
   for (const auto &token : tokens)
   {
      Validates(token, 60);
      Consumes(token);
   }
   // Lasts a day, so its row is still there after the clock moves on by 7200 seconds and the
   // hourly check has run. Without it there would be no stored value left to look at.
   Issue(TOKEN_TYPE_PERSISTENT, 86400);
   s_now = START + 7200;
   Validates(tokens[0]);
   CheckUserAuthTokensTask(nullptr);
   RevokeAuthenticationToken(tokens[1]);

   std::string everything = log.dump();
   std::wstring rows = QueryValue(L"SELECT token_data FROM auth_tokens");
   // 64 characters are the 32 bytes of a SHA-256 digest in hexadecimal.
   ASSERT_EQ(rows.size(), 64u) << "one persistent token left";
   for (const auto &token : tokens)
   {
      std::wstring text = Text(token);
      wchar_t hex[AUTH_TOKEN_SIZE * 2 + 1];
      BinToStrW(token.value, AUTH_TOKEN_SIZE, hex);
      // A leak could take the text form in either case or the raw bytes as hexadecimal, so all
      // three are searched for.
      for (const std::wstring &form : {text, Upper(text), std::wstring(hex)})
      {
         EXPECT_EQ(everything.find(std::string(form.begin(), form.end())), std::string::npos);
         EXPECT_EQ(Upper(rows).find(Upper(form)), std::wstring::npos);
      }
   }
}

TEST_F(AuthTokenTest, ListingsForClientsHoldOnlyTheUsersTokens)
{
   auto persistent = IssueAuthenticationToken(s_userId, 3600, TOKEN_TYPE_PERSISTENT, L"desk", 0);
   auto singleUse = IssueAuthenticationToken(s_userId, 600, TOKEN_TYPE_SINGLE_USE, nullptr, 0);
   Issue(TOKEN_TYPE_SERVICE, 3600, 0, s_otherUserId);

   // Map order follows the hashes, so the elements are compared as a set.
   json_t *json = AuthenticationTokensToJson(s_userId);
   std::set<std::string> elements;
   for (size_t i = 0; i < json_array_size(json); i++)
   {
      // json_dumps returns memory that the caller must free, while json_array_get merely lends the
      // element, which goes with the array at json_decref.
      char *text = json_dumps(json_array_get(json, i), JSON_COMPACT);
      elements.insert(text);
      free(text);
   }
   json_decref(json);
   std::string user = std::to_string(s_userId), start = std::to_string(START);
   EXPECT_EQ(elements, (std::set<std::string>{
                           "{\"id\":" + std::to_string(persistent->id) + ",\"userId\":" + user +
                               ",\"persistent\":true,\"service\":false,\"singleUse\":false,\"description\":\"desk\",\"issuingTime\":" + start +
                               ",\"expirationTime\":" + std::to_string(START + 3600) + "}",
                           "{\"id\":0,\"userId\":" + user +
                               ",\"persistent\":false,\"service\":false,\"singleUse\":true,\"description\":null,\"issuingTime\":" + start +
                               ",\"expirationTime\":" + std::to_string(START + 600) + "}"}));

   OVCPMessage message(0, 0);
   AuthenticationTokensToMessage(s_userId, &message);
   ASSERT_EQ(message.getFieldAsInt32(VID_NUM_ELEMENTS), 2);
   // Elements are 10 fields apart, so the two of them start at VID_LIST_BASE and VID_LIST_BASE +
   // 10.
   for (uint32_t base = VID_LIST_BASE; base < VID_LIST_BASE + 20; base += 10)
   {
      // The order is not fixed, so the ID tells which token an element describes; the single-use
      // token has ID 0.
      bool isPersistent = message.getFieldAsUInt32(base) == persistent->id;
      const auto &token = isPersistent ? persistent : singleUse;
      EXPECT_EQ(message.getFieldAsUInt32(base), token->id);
      EXPECT_EQ(message.getFieldAsUInt32(base + 1), s_userId);
      EXPECT_EQ(message.getFieldAsInt16(base + 2), isPersistent ? 1 : 0);
      wchar_t description[64];
      // A missing description arrives as an empty string here, while the JSON listing shows it as
      // null.
      EXPECT_EQ(std::wstring(message.getFieldAsString(base + 3, description, 64)), isPersistent ? L"desk" : L"");
      EXPECT_EQ(message.getFieldAsInt64(base + 5), START);
      EXPECT_EQ(message.getFieldAsInt64(base + 6), token->expirationTime);
      EXPECT_EQ(message.getFieldAsInt16(base + 7), 0);
      EXPECT_EQ(message.getFieldAsInt16(base + 8), isPersistent ? 0 : 1);
   }
}
} // namespace
