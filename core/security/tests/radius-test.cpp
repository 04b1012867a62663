// The RADIUS client against freeradius in a network namespace of its own
// (the client refuses loopback), with radtest as the reference where it has
// the method, and against a scripted server for the faults freeradius never
// makes. The failover flags are process-wide, so each case sets both
// servers.
#include "radius-credentials.h"
#include "radius-exchange.h"
#include "radius-packet.h"
#include "radius-peers.h"

#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-radius.h>
#include <ovlegacycrypto.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The peers are started with this secret and UseServer hands the same one to the client, so a
// login fails on the secret only where a test passes another.
const char SECRET[] = "orvane-test-secret";

std::string Hex(const uint8_t *bytes, size_t length)
{
   // Two digits for each byte and one place for the terminator: 16 bytes need 33 characters.
   std::vector<char> text(2 * length + 1);
   return BinToStrA(bytes, length, text.data());
}

// Reads two digits at a time, so "5B5D" gives 0x5B and 0x5D. The text must have an even number of
// digits, since the loop steps by two and looks for the terminator only at even positions.
std::vector<uint8_t> Bytes(const char *hex)
{
   std::vector<uint8_t> bytes;
   for (size_t i = 0; hex[i] != 0; i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
   return bytes;
}

// The value is kept narrow and widened one char at a time by Configure, which is right for ASCII
// only; addresses, numbers and method names are all that goes through it.
struct Setting
{
   const wchar_t *name;
   std::string value;
};

// A failed ASSERT_TRUE returns from this function alone: the rest of the settings are left
// unwritten and the test is marked as failed, but the calling test goes on.
void Configure(const std::vector<Setting> &settings)
{
   for (const Setting &s : settings)
      ASSERT_TRUE(ConfigWriteStr(s.name, std::wstring(s.value.begin(), s.value.end()).c_str(), true)) << s.value;
}

// Both servers the same, so that whichever the failover flags point to
// answers the same.
void UseServer(const std::string &address, int port, const char *secret = SECRET)
{
   // Settings outlive a test, so everything that a case may change is set again here. A test that
   // needs another value must therefore call Configure after UseServer, not before. Two attempts
   // of one second each bound how long a silent server is waited for.
   Configure({{L"RADIUS.Server", address},
              {L"RADIUS.SecondaryServer", address},
              {L"RADIUS.Port", std::to_string(port)},
              {L"RADIUS.SecondaryPort", std::to_string(port)},
              {L"RADIUS.Secret", secret},
              {L"RADIUS.SecondarySecret", secret},
              {L"RADIUS.NumRetries", "2"},
              {L"RADIUS.Timeout", "1"},
              {L"RADIUS.AuthMethod", "PAP"},
              {L"RADIUS.RequireMessageAuthenticator", "0"}});
}
} // namespace

// RFC 2759, section 9.2, and RFC 2433, appendix B.
TEST(RadiusCredentials, MsChapResponsesMatchThePublishedVectors)
{
   // The values form a chain: the password hash and the challenge hash go into the response, and
   // the hash and the response go into the server's proof. The first expectation that fails thus
   // points at the step that is wrong, and the later ones fail with it.
   uint8_t hash[16];
   ASSERT_TRUE(NtPasswordHash("clientPass", hash));
   EXPECT_EQ(Hex(hash, 16), "44EBBA8D5312B8D611474411F56989AE");
   std::vector<uint8_t> authenticator = Bytes("5B5D7C7D7B3F2F3E3C2C602132262628");
   std::vector<uint8_t> peer = Bytes("21402324255E262A28295F2B3A337C7E");
   // The two challenges of 16 bytes and the user name are reduced to the 8 bytes that
   // NtChallengeResponse takes.
   uint8_t challengeHash[8];
   MsChapV2ChallengeHash(peer.data(), authenticator.data(), "User", challengeHash);
   EXPECT_EQ(Hex(challengeHash, 8), "D02E4386BCE91226");
   uint8_t response[24];
   ASSERT_TRUE(NtChallengeResponse(challengeHash, hash, response));
   EXPECT_EQ(Hex(response, 24), "82309ECD8D708B5EA08FAA3981CD83544233114A3D85D6DF");
   // "S=", 40 hexadecimal digits for a digest of 20 bytes, and the terminator make 43.
   char success[43] = {};
   ASSERT_TRUE(MsChapV2AuthenticatorResponse(hash, response, peer.data(), authenticator.data(), "User", success));
   EXPECT_STREQ(success, "S=407A5589115FD0D6209F510FE9C04566932CDA56");

   ASSERT_TRUE(NtPasswordHash("MyPw", hash));
   EXPECT_EQ(Hex(hash, 16), "FC156AF7EDCD6C0EDDE3337D427F4EAC");
   // The first version of the protocol has no peer challenge: the server's 8 bytes go into the
   // response directly, without MsChapV2ChallengeHash.
   ASSERT_TRUE(NtChallengeResponse(Bytes("102DB5DF085D3041").data(), hash, response));
   EXPECT_EQ(Hex(response, 24), "4E9D3C8F9CFD385D5BF4D3246791956CA4C351AB409A3D61");
}

// A character beyond the basic plane is two UTF-16 units: a conversion
// that took one unit per character would hash other bytes.
TEST(RadiusCredentials, NtHashTakesUtf16LittleEndianOfTheUtf8Password)
{
   uint8_t hash[16];
   uint8_t expected[16];
   ASSERT_TRUE(NtPasswordHash("\xC3\xA9\xF0\x9F\x94\x91", hash));
   // U+00E9 is the one unit 00E9, stored as E9 00. U+1F511 is the pair D83D DD11, stored as 3D D8
   // 11 DD. Six bytes in all are hashed, without a terminator.
   const unsigned char utf16le[] = {0xE9, 0x00, 0x3D, 0xD8, 0x11, 0xDD};
   // OpenSSL 3 keeps MD4 in its legacy provider, so the digest is fetched from the context for
   // legacy algorithms; the default one would normally yield null.
   std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md4(EVP_MD_fetch(LegacyCryptoContext(), "MD4", nullptr), EVP_MD_free);
   ASSERT_NE(md4, nullptr);
   ASSERT_TRUE(EVP_Digest(utf16le, sizeof(utf16le), expected, nullptr, md4.get(), nullptr));
   EXPECT_EQ(Hex(hash, 16), Hex(expected, 16));
}

// The length is rounded up to a multiple of 16 and the password is cut at 128 bytes: 20 becomes
// 32, while 129 gives 128 and not 144. An empty password hides to nothing at all. Only lengths are
// checked here; the hidden bytes are put to the proof by the PAP logins against freeradius.
TEST(RadiusCredentials, PapHidesWholeBlocksOfAtMost128Bytes)
{
   const uint8_t authenticator[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
   struct
   {
      size_t passwordLength;
      size_t hiddenLength;
   } cases[] = {{0, 0}, {16, 16}, {20, 32}, {128, 128}, {129, 128}};
   for (const auto &c : cases)
   {
      std::string password(c.passwordLength, 'p');
      uint8_t hidden[RADIUS_MAX_HIDDEN_PASSWORD];
      EXPECT_EQ(HideRadiusPassword(password.c_str(), SECRET, authenticator, hidden), c.hiddenLength) << c.passwordLength;
   }
}

// One network and one freeradius serve all tests of the suite, while the client's settings are
// written anew before each test. A test that has to stop a server must start one of its own, as
// the later tests still need the shared one.
class RadiusPeers : public ::testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      s_network = new RadiusNetwork();
      // Without a namespace s_server stays null. SetUp skips on the same condition before it
      // touches the pointer.
      if (s_network->unavailable().empty())
         s_server = new FreeRadiusPeer(*s_network, 0, SECRET);
   }
   static void TearDownTestSuite()
   {
      // The server goes before the network, since stopping it relies on the namespace it runs in.
      // Deleting a null s_server does nothing.
      delete s_server;
      delete s_network;
      s_server = nullptr;
      s_network = nullptr;
   }
   void SetUp() override
   {
      // Skipping returns from SetUp and keeps the test's body from running, as does a failed
      // assertion here, so no body sees a missing server.
      if (!s_network->unavailable().empty())
         GTEST_SKIP() << s_network->unavailable();
      ASSERT_TRUE(s_server->running()) << "freeradius did not start";
      UseServer(s_server->address(), s_server->port());
   }

   // radtest's verdict for the same user and password, true for Access-Accept.
   // The NAS address is given, since radtest otherwise asks `hostname`, which
   // a minimal system lacks and whose name it may not resolve: the request
   // then never leaves and every login looks refused.
   static bool RadtestAccepts(const char *type, const char *login, const char *password)
   {
      // The shell sees login and password in single quotes, so neither may contain one. After the
      // server come the NAS port, the secret, the PPP hint and the NAS address.
      std::string command = std::string("radtest -t ") + type + " '" + login + "' '" + password + "' " + s_server->address() + ":" +
                            std::to_string(s_server->port()) + " 0 " + SECRET + " 0 127.0.0.1 2>&1";
      FILE *output = popen(command.c_str(), "r");
      std::string text;
      char line[512];
      // The verdict is read from the text, which includes the error output. If radtest cannot be
      // started the text stays empty and the login counts as refused.
      while ((output != nullptr) && (fgets(line, sizeof(line), output) != nullptr))
         text += line;
      if (output != nullptr)
         pclose(output);
      return text.find("Received Access-Accept") != std::string::npos;
   }

   static RadiusNetwork *s_network;
   static FreeRadiusPeer *s_server;
};

RadiusNetwork *RadiusPeers::s_network = nullptr;
FreeRadiusPeer *RadiusPeers::s_server = nullptr;

// Reply-Message texts are joined within 1023 bytes; the join must end in a
// terminator whatever length the texts before it reached, the room's last
// byte taken by a newline included.
TEST(RadiusChallengeAttributes, JoinedReplyMessagesStayTerminatedAtEveryFill)
{
   // With four full texts before it, this length walks over the edge of the 1023 bytes. At 1
   // everything just fits: 1015 + 1 + 1 + 1 + 5 = 1023. From 2 to 5 the final text is cut, at 6
   // its newline takes the last byte, at 7 the fifth text ends exactly at the limit, and from 8 on
   // that text is cut itself.
   for (size_t last = 1; last <= 12; last++)
   {
      SCOPED_TRACE(last);
      std::vector<uint8_t> attributes;
      auto addMessage = [&](size_t length) {
         attributes.push_back(RADIUS_ATTR_REPLY_MESSAGE);
         // The length byte of an attribute counts the type and itself too. A text of 253 bytes
         // thus gives 255, the most that one byte can hold.
         attributes.push_back(static_cast<uint8_t>(length + 2));
         attributes.insert(attributes.end(), length, 'm');
      };
      // Four full texts and their newlines fill 1015 bytes.
      for (int i = 0; i < 4; i++)
         addMessage(253);
      addMessage(last);
      addMessage(5);
      RADIUSChallengeData challenge;
      // Filled with a letter, so that a zero found below was written by the parser. In zeroed
      // memory a missing terminator would go unnoticed.
      memset(&challenge, 'x', sizeof(challenge));
      ParseRadiusChallengeAttributes(attributes.data(), attributes.size(), &challenge);
      // The search is bounded by the array, where strlen would run on past a text that has no end.
      const char *end = static_cast<const char *>(memchr(challenge.replyMessage, 0, sizeof(challenge.replyMessage)));
      ASSERT_NE(end, nullptr);
      size_t expected = std::min<size_t>(1015 + 1 + last + 1 + 5, 1023);
      EXPECT_EQ(static_cast<size_t>(end - challenge.replyMessage), expected);
   }
}

TEST_F(RadiusPeers, EachMethodAcceptsTheRightPasswordOnlyAsRadtestDoes)
{
   // Method names are given in different cases, as in "chap" and "ms-chapv2", so the client must
   // match them regardless of case. The login and password with umlauts check the conversion from
   // wide characters, and the last row a method that the client does not have.
   struct
   {
      const char *method;
      const char *radtestType; // null where radtest has no such method
      const wchar_t *login;
      const char *loginUtf8;
      const char *password;
      int expected;
   } cases[] = {
       {"PAP", "pap", L"alice", "alice", "alice-pw", RADIUS_RESULT_ACCEPT},
       {"PAP", "pap", L"alice", "alice", "alice-p", RADIUS_RESULT_REJECT},
       {"PAP", "pap", L"alice", "alice", "", RADIUS_RESULT_REJECT},
       {"chap", "chap", L"alice", "alice", "alice-pw", RADIUS_RESULT_ACCEPT},
       {"CHAP", "chap", L"alice", "alice", "Alice-pw", RADIUS_RESULT_REJECT},
       {"MS-CHAPv1", "mschap", L"alice", "alice", "alice-pw", RADIUS_RESULT_ACCEPT},
       {"MS-CHAPv1", "mschap", L"alice", "alice", "alice-pX", RADIUS_RESULT_REJECT},
       {"MS-CHAPv1", "mschap", L"jörg", "jörg", "grüß-Gott-42", RADIUS_RESULT_ACCEPT},
       {"MS-CHAPv2", nullptr, L"alice", "alice", "alice-pw", RADIUS_RESULT_ACCEPT},
       {"ms-chapv2", nullptr, L"jörg", "jörg", "grüß-Gott-42", RADIUS_RESULT_ACCEPT},
       {"MS-CHAPv2", nullptr, L"jörg", "jörg", "gruss-Gott-42", RADIUS_RESULT_REJECT},
       {"PAP", "pap", L"jörg", "jörg", "grüß-Gott-42", RADIUS_RESULT_ACCEPT},
       {"SPAP", nullptr, L"alice", "alice", "alice-pw", RADIUS_RESULT_BAD_METHOD},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.method) + " " + c.loginUtf8 + " \"" + c.password + "\"");
      Configure({{L"RADIUS.AuthMethod", c.method}});
      // A UTF-8 text never has more wide characters than bytes, so its byte length plus one for
      // the terminator is room enough.
      std::vector<wchar_t> wide(strlen(c.password) + 1);
      utf8_to_wchar(c.password, -1, wide.data(), wide.size());
      EXPECT_EQ(RadiusAuth(c.login, wide.data(), nullptr), c.expected);
      // The plain password check must agree with the full exchange: true for an accept, false for
      // a refusal and also for the unknown method.
      EXPECT_EQ(RadiusCheckPassword(c.login, wide.data()), c.expected == RADIUS_RESULT_ACCEPT);
      if (c.radtestType != nullptr)
         EXPECT_EQ(RadtestAccepts(c.radtestType, c.loginUtf8, c.password), c.expected == RADIUS_RESULT_ACCEPT);
   }
}

// freeradius drops a request whose Message-Authenticator does not verify,
// so a wrong secret ends in no reply, and the login is refused.
TEST_F(RadiusPeers, AWrongSecretIsRefused)
{
   // Neither server answers, so each call sits through two attempts of one second on the primary
   // and again on the secondary before it gives up.
   UseServer(s_server->address(), s_server->port(), "not-the-secret");
   EXPECT_EQ(RadiusAuth(L"alice", L"alice-pw", nullptr), RADIUS_RESULT_TIMEOUT);
   EXPECT_FALSE(RadiusCheckPassword(L"alice", L"alice-pw"));
}

TEST_F(RadiusPeers, AChallengeIsAnsweredWithItsStateToTheSameServer)
{
   RADIUSChallengeData challenge = {};
   ASSERT_EQ(RadiusAuth(L"otpuser", L"first-step", &challenge), RADIUS_RESULT_CHALLENGE);
   EXPECT_STREQ(challenge.replyMessage, "Enter the code\nshown by your token");
   EXPECT_EQ(std::string(reinterpret_cast<char *>(challenge.state), challenge.stateLength), "otp-state");
   EXPECT_EQ(challenge.server, s_server->address());
   // Copied before the first answer, so that the wrong code below is sent with the same state and
   // server whatever the first call does to its data. Only the code then differs between the
   // accept and the reject.
   RADIUSChallengeData again = challenge;
   EXPECT_EQ(RadiusChallengeResponse(L"otpuser", L"246810", &challenge), RADIUS_RESULT_ACCEPT);
   EXPECT_EQ(RadiusChallengeResponse(L"otpuser", L"135790", &again), RADIUS_RESULT_REJECT);

   // With null the caller has no place for a challenge and could not answer it, so the login ends
   // as refused although the first step was right. The plain password check likewise treats it as
   // a failure.
   EXPECT_EQ(RadiusAuth(L"otpuser", L"first-step", nullptr), RADIUS_RESULT_REJECT);
   EXPECT_FALSE(RadiusCheckPassword(L"otpuser", L"first-step"));

   // An answer that is met by a second challenge counts as a reject. The log line tells this apart
   // from a wrong code, which gives the same result.
   RADIUSChallengeData nested = {};
   ASSERT_EQ(RadiusAuth(L"nesteduser", L"first-step", &nested), RADIUS_RESULT_CHALLENGE);
   LogCapture log;
   EXPECT_EQ(RadiusChallengeResponse(L"nesteduser", L"246810", &nested), RADIUS_RESULT_REJECT);
   EXPECT_TRUE(log.contains(L"Nested RADIUS Access-Challenge received for user nesteduser")) << log.dump();

   // Data that no challenge has filled in, with neither state nor server, is refused even with the
   // code accepted above.
   RADIUSChallengeData none = {};
   EXPECT_EQ(RadiusChallengeResponse(L"otpuser", L"246810", &none), RADIUS_RESULT_REJECT);
}

TEST_F(RadiusPeers, AStoppedPrimaryFailsOverAndTheSecondaryIsAskedFirstNextTime)
{
   // A server of its own on address 1, so that the shared one on address 0 outlives the stop and
   // can act as the secondary.
   FreeRadiusPeer primary(*s_network, 1, SECRET);
   ASSERT_TRUE(primary.running());
   UseServer(primary.address(), primary.port());
   // With no secondary, both flags end on the primary whichever they pointed to.
   Configure({{L"RADIUS.SecondaryServer", "none"}});
   // Both calls are made because each has its own failover flag, and both flags have to point to
   // the primary before the secondary is configured.
   ASSERT_EQ(RadiusAuth(L"alice", L"alice-pw", nullptr), RADIUS_RESULT_ACCEPT);
   ASSERT_TRUE(RadiusCheckPassword(L"alice", L"alice-pw"));
   Configure({{L"RADIUS.SecondaryServer", s_server->address()}, {L"RADIUS.SecondaryPort", std::to_string(s_server->port())}});
   primary.stop();

   LogCapture log;
   // The stopped primary uses up its two attempts, hence two timeouts, then one switch is logged
   // and the secondary accepts. A third timeout would mean that the secondary had failed to answer
   // as well.
   EXPECT_EQ(RadiusAuth(L"alice", L"alice-pw", nullptr), RADIUS_RESULT_ACCEPT);
   EXPECT_EQ(log.count(L"Unable to use primary RADIUS server, switching to secondary"), 1u) << log.dump();
   EXPECT_EQ(log.count(L"Timeout waiting for RADIUS server response"), 2u) << log.dump();
   log.clear();
   // The flag set by the previous login persists, so this one begins at the secondary and meets no
   // timeout.
   EXPECT_EQ(RadiusAuth(L"alice", L"alice-pw", nullptr), RADIUS_RESULT_ACCEPT);
   EXPECT_EQ(log.count(L"Timeout waiting for RADIUS server response"), 0u) << log.dump();
   std::wstring secondary(s_server->address().begin(), s_server->address().end());
   EXPECT_TRUE(log.contains(L"Authenticating user alice on RADIUS server " + secondary)) << log.dump();

   // Password checks keep a flag of their own: theirs still points to the primary.
   log.clear();
   EXPECT_TRUE(RadiusCheckPassword(L"alice", L"alice-pw"));
   EXPECT_EQ(log.count(L"Unable to use primary RADIUS server, switching to secondary"), 1u) << log.dump();
}

TEST_F(RadiusPeers, RepliesThatAreNotTheServersAnswerAreRefused)
{
   // A reply with the wrong identifier or source is passed over and the client waits on, which
   // ends in a timeout. One that matches the request but fails its check ends the exchange as a
   // bad reply. The same "bare-accept" is taken with PAP, refused once the setting asks for a
   // Message-Authenticator, and refused with MS-CHAPv2 even when it does not.
   struct
   {
      const char *fault;
      const char *method;
      const char *requireMessageAuthenticator;
      int expected;
   } cases[] = {
       {"wrong-identifier", "PAP", "0", RADIUS_RESULT_TIMEOUT},
       {"wrong-source", "PAP", "0", RADIUS_RESULT_TIMEOUT},
       {"wrong-secret", "PAP", "0", RADIUS_RESULT_BAD_REPLY},
       {"bad-message-authenticator", "PAP", "0", RADIUS_RESULT_BAD_REPLY},
       {"bare-accept", "PAP", "0", RADIUS_RESULT_ACCEPT},
       {"bare-accept", "PAP", "1", RADIUS_RESULT_BAD_REPLY},
       {"bare-accept", "MS-CHAPv2", "0", RADIUS_RESULT_BAD_REPLY},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(std::string(c.fault) + " " + c.method + " " + c.requireMessageAuthenticator);
      // Made anew for each case and stopped at the end of the round, since the fault is fixed when
      // the script starts. The address is the same each time, the port need not be.
      RadiusFaultPeer peer(*s_network, 2, SECRET, c.fault);
      // A script that never came up would also produce the timeouts expected in the first two
      // cases, so they count only if it runs.
      ASSERT_TRUE(peer.running());
      UseServer(peer.address(), peer.port());
      // Has to follow UseServer, which sets both of these back to their defaults for the tests.
      Configure({{L"RADIUS.AuthMethod", c.method}, {L"RADIUS.RequireMessageAuthenticator", c.requireMessageAuthenticator}});
      EXPECT_EQ(RadiusAuth(L"alice", L"alice-pw", nullptr), c.expected);
   }
}

TEST_F(RadiusPeers, SettingsThatAllowNoExchangeSendNothing)
{
   // Both servers are changed in the address cases, as a usable secondary would otherwise take the
   // login. The last case keeps the live server and sets only the attempts to 0: any request sent
   // would be accepted, so the timeout shows that there was none.
   struct
   {
      const char *name;
      std::vector<Setting> settings;
      int expected;
   } cases[] = {
       {"loopback", {{L"RADIUS.Server", "127.0.0.1"}, {L"RADIUS.SecondaryServer", "127.0.0.1"}}, RADIUS_RESULT_NO_ADDRESS},
       {"link-local", {{L"RADIUS.Server", "169.254.1.1"}, {L"RADIUS.SecondaryServer", "fe80::1"}}, RADIUS_RESULT_NO_ADDRESS},
       {"none", {{L"RADIUS.Server", "none"}, {L"RADIUS.SecondaryServer", "none"}}, RADIUS_RESULT_NO_SERVER},
       {"no attempts", {{L"RADIUS.NumRetries", "0"}}, RADIUS_RESULT_TIMEOUT},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      UseServer(s_server->address(), s_server->port());
      Configure(c.settings);
      LogCapture log;
      EXPECT_EQ(RadiusAuth(L"alice", L"alice-pw", nullptr), c.expected);
      // The result alone cannot tell a wait from an exchange that never began, as the last case
      // returns a timeout too. The absent log line does.
      EXPECT_FALSE(log.contains(L"Timeout waiting")) << log.dump();
   }
}

// Once for each of the two servers, which both calls ask after no reply.
TEST_F(RadiusPeers, TheShippedSecretIsWarnedOfOncePerServer)
{
   UseServer(s_server->address(), s_server->port(), "kelpud");
   // Neither server replies to this secret, so each call goes on from one to the other. A single
   // attempt keeps that to one wait per server.
   Configure({{L"RADIUS.NumRetries", "1"}});
   LogCapture log;
   RadiusAuth(L"alice", L"alice-pw", nullptr);
   // Repeats the login so that a warning given on each call, and not once per server, would show
   // in the counts below.
   RadiusAuth(L"alice", L"alice-pw", nullptr);
   EXPECT_EQ(log.count(L"Primary RADIUS server " + std::wstring(s_server->address().begin(), s_server->address().end()) +
                       L" uses the built-in shared secret"),
             1u)
       << log.dump();
   // One for the primary and one for the secondary: they are counted apart although both have the
   // same address.
   EXPECT_EQ(log.count(L"uses the built-in shared secret"), 2u) << log.dump();
}
