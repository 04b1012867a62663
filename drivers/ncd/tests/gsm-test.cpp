// The GSM driver and its PDU encoding: truncation and packing against known PDUs, the GSM
// alphabet for "@", "€" and letters it lacks, and the AT dialogue with an emulated modem
// on a pseudo-terminal pair in text and PDU mode, injected recipients and control bytes
// kept out of it.
#include "ncd-peers.h"

#include "log-capture.h"
#include "sms-pdu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Checks the SMS encoder by itself, then the GSM driver on top of it. The first two tests call
// EncodeSmsPdu, Gsm7Septets and TruncateUtf8 directly, without a modem. The fixture tests start
// modem-peer.py, make a driver on the port in the peer's folder, send through it and read back the
// command and body that the peer recorded. Bodies are compared as hexadecimal text, so control
// bytes and zero octets stay visible.
TEST(SmsPduTest, NumbersAndTextsBecomeTheSubmitFields)
{
   struct
   {
      // "+" and a leading "00" give the same PDU. An odd count of digits is padded with F before
      // the pairs are swapped: 12345 becomes 21 43 F5.
      const char *number;
      // "€" takes two septets, an escape and a code; "Ж" is not in the alphabet and is sent as
      // "?".
      const char *text;
      // Seven-bit codes are packed low bits first: "hi" is 68 69, so the first octet is 68 plus
      // the low bit of 69 on top, E8, and the rest of 69 is 34. The length before them counts
      // septets, 0A for "hellohello", though they fill nine octets.
      const char *pdu;
   } cases[] = {
       {"+4412345", "hi", "0011000791442143F50000AA02E834"},
       {"004412345", "hi", "0011000791442143F50000AA02E834"},
       {"12345", "hi", "00110005812143F50000AA02E834"},
       {"+4412345", "hellohello", "0011000791442143F50000AA0AE8329BFD4697D9EC37"},
       {"+4412345", "@", "0011000791442143F50000AA0100"},
       {"+4412345", "€", "0011000791442143F50000AA029B32"},
       {"+4412345", "Жa", "0011000791442143F50000AA02BF30"},
   };
   for (const auto &c : cases)
   {
      std::string pdu;
      ASSERT_TRUE(EncodeSmsPdu(c.number, c.text, &pdu)) << c.number;
      EXPECT_EQ(pdu, c.pdu) << c.number << " " << c.text;
   }
   std::string pdu;
   // Twenty digits are the longest number accepted; the next line has twenty-one.
   EXPECT_TRUE(EncodeSmsPdu("+12345678901234567890", "x", &pdu));
   EXPECT_FALSE(EncodeSmsPdu("+123456789012345678901", "x", &pdu));
}

TEST(SmsPduTest, TextsAreCutWithoutSplittingACharacterOrAnEscapePair)
{
   EXPECT_EQ(Gsm7Septets("12345678", 160).size(), 8u);
   std::string longText(161, 'a');
   EXPECT_EQ(Gsm7Septets(longText.c_str(), 160).size(), 160u);
   std::string escapes = std::string(159, 'a') + "€";
   // The escape pair would need septets 160 and 161, so both are dropped and 159 remain.
   EXPECT_EQ(Gsm7Septets(escapes.c_str(), 160).size(), 159u);

   std::string utf8 = std::string(159, 'a') + "é" + std::string(9, 'b');
   char cut[161];
   TruncateUtf8(utf8.c_str(), cut, sizeof(cut));
   // The buffer has room for 160 bytes and a terminator. "é" takes bytes 160 and 161, so it is
   // left out whole.
   EXPECT_EQ(strlen(cut), 159u);
   TruncateUtf8("short", cut, sizeof(cut));
   EXPECT_STREQ(cut, "short");
   std::string euro = std::string(158, 'a') + "€";
   TruncateUtf8(euro.c_str(), cut, sizeof(cut));
   EXPECT_EQ(strlen(cut), 158u);
}

namespace
{
class GsmModemTest : public ::testing::Test
{
 protected:
   void SetUp() override { ASSERT_TRUE(m_modem.started()); }

   std::unique_ptr<NCDriver> driver(const std::string &settings)
   {
      // The settings are appended inside the [GSM] section.
      return MakeDriver(L"GSM", "[GSM]\nPort = " + m_modem.folder() + "/modem\nSpeed = 9600\n" + settings);
   }
   std::vector<std::pair<std::string, std::string>> messages() const
   {
      std::vector<std::pair<std::string, std::string>> out;
      auto records = m_modem.records();
      for (json_t *r : records)
         out.emplace_back(RecordText(r, "command"), RecordText(r, "body"));
      FreeRecords(&records);
      return out;
   }

   PeerProcess m_modem{"modem-peer.py"};
};

std::string HexOf(const std::string &text)
{
   std::string out;
   char digits[3];
   // With a signed char, bytes from 80 up would be sign-extended and print as eight digits.
   for (unsigned char c : text)
   {
      snprintf(digits, sizeof(digits), "%02X", c);
      out += digits;
   }
   return out;
}
} // namespace

TEST_F(GsmModemTest, TextModeSendsTheTextWithoutControlBytes)
{
   LogCapture log(9);
   auto gsm = driver("TextMode = yes\n");
   EXPECT_TRUE(log.contains(L"Orvane Test Modem 1.0")) << log.dump();
   // The literal is split after \x1A because the "A" of "AT" would otherwise be read as another
   // hexadecimal digit. In the AT dialogue 1A ends a text and 1B abandons it.
   TestMessage message("+4412345", nullptr, "line1\nend\x1A" "AT+CMGS=1\x1B!");
   EXPECT_EQ(gsm->send(message.record), 0);
   auto sent = messages();
   ASSERT_EQ(sent.size(), 1u);
   EXPECT_EQ(sent[0].first, "AT+CMGS=\"+4412345\"");
   EXPECT_EQ(sent[0].second, HexOf("line1\nendAT+CMGS=1!"));

   for (const char *recipient : {"+44\"\r\nATD123", "+44;1", "", "+123456789012345678901"})
   {
      TestMessage injected(recipient, nullptr, "x");
      EXPECT_EQ(gsm->send(injected.record), -1) << recipient;
   }
   TestMessage refused("+999", nullptr, "x");
   EXPECT_EQ(gsm->send(refused.record), -1);
   // This recipient is well formed, so the command reaches the modem and its answer causes the
   // failure. The single record below shows that none of the failed sends left a message.
   EXPECT_TRUE(log.contains(L"Wrong response to AT+CMGS=\"+999\"")) << log.dump();
   EXPECT_EQ(messages().size(), 1u);
}

TEST_F(GsmModemTest, PduModeAnnouncesTheOctetsAndSendsThePdu)
{
   auto gsm = driver("TextMode = no\n");
   TestMessage message("+4412345", nullptr, "hi");
   EXPECT_EQ(gsm->send(message.record), 0);
   TestMessage at("+4412345", nullptr, "@");
   EXPECT_EQ(gsm->send(at.record), 0);
   auto sent = messages();
   ASSERT_EQ(sent.size(), 2u);
   // The PDU has 15 octets; the announced length leaves out the first one, the empty service
   // centre field.
   EXPECT_EQ(sent[0].first, "AT+CMGS=14");
   EXPECT_EQ(sent[0].second, HexOf("0011000791442143F50000AA02E834"));
   // "@" is code 0 in the GSM alphabet, so a zero octet must not be taken for the end of the text.
   EXPECT_EQ(sent[1].second, HexOf("0011000791442143F50000AA0100"));
}
