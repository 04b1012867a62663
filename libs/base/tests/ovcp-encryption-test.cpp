// Session encryption: key exchange and round trips both ways for each cipher, tampered, replayed,
// reflected and foreign frames refused, reordering within the window, failed exchanges,
// the allowed ciphers, and keys from PEM files.
#include <gtest/gtest.h>
#include "ovcp-codes.h"
#include "ovcp-crypto.h"
#include "ovcp-fields.h"

#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>
#include <vector>

namespace
{
// The two ends of one key exchange. Either pointer stays null if its step failed, so tests check
// them before use.
struct Session
{
   // The end that owns the RSA key: it sent the request and unwrapped the session key from the
   // answer.
   std::shared_ptr<OVCPEncryptionContext> keyHolder;
   // The end that received the public key and answered with the wrapped session key.
   std::shared_ptr<OVCPEncryptionContext> peer;
};

// Runs the whole exchange: key request, session key answer (over the wire), unwrap.
Session Establish(EVP_PKEY *serverKey, bool x509, uint32_t offeredCiphers = OVCP_SUPPORTED_CIPHERS)
{
   Session s;
   // The code 0 is a placeholder that PrepareKeyRequestMsg replaces, while the id 17 has to come
   // back in the answer.
   OVCPMessage request(0, 17);
   PrepareKeyRequestMsg(&request, serverKey, x509);
   EXPECT_EQ(request.getCode(), CMD_REQUEST_SESSION_KEY);
   // Overwrites the offer that PrepareKeyRequestMsg filled in, so a test can offer other ciphers
   // than the library would by itself.
   request.setField(VID_SUPPORTED_ENCRYPTION, offeredCiphers);
   OVCP_MESSAGE *wire = request.serialize();
   std::unique_ptr<OVCPMessage> received(OVCPMessage::deserialize(wire, ntohl(wire->size)));
   MemFree(wire);

   OVCPMessage *answer = nullptr;
   // This end has no private key, hence the nullptr. The answer is handed over to the caller, who
   // deletes it below.
   EXPECT_EQ(SetupEncryptionContext(received.get(), &s.peer, &answer, nullptr, OVCP_VERSION), OVCP_KEY_EXCHANGE_SUCCESS);
   // EXPECT does not stop the function, so without this return a failed setup would go on to
   // dereference a null answer.
   if (answer == nullptr)
      return s;
   EXPECT_EQ(answer->getCode(), CMD_SESSION_KEY);
   EXPECT_EQ(answer->getId(), 17u);
   wire = answer->serialize();
   delete answer;
   std::unique_ptr<OVCPMessage> receivedAnswer(OVCPMessage::deserialize(wire, ntohl(wire->size)));
   MemFree(wire);
   // The session key message is the last of the exchange, so no place for an answer is passed; the
   // private key is needed here to unwrap the session key.
   EXPECT_EQ(SetupEncryptionContext(receivedAnswer.get(), &s.keyHolder, nullptr, serverKey, OVCP_VERSION), OVCP_KEY_EXCHANGE_SUCCESS);
   return s;
}

// Builds a small reply whose text the round-trip test later searches for in the encrypted frame.
// The caller releases it with MemFree.
OVCP_MESSAGE *SampleMessage(uint32_t id)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, id);
   msg.setField(VID_RCC, static_cast<uint32_t>(0));
   msg.setField(VID_MESSAGE, L"secret text");
   return msg.serialize();
}

std::vector<uint8_t> Bytes(const void *p, size_t size)
{
   auto b = static_cast<const uint8_t *>(p);
   return std::vector<uint8_t>(b, b + size);
}

std::vector<uint8_t> Bytes(const OVCP_MESSAGE *m)
{
   return Bytes(m, ntohl(m->size));
}

// Tells whether the context accepts the frame. A success is remembered by the context, so the same
// frame gives true once and false afterwards; the order of calls in a test therefore matters.
bool Decrypts(OVCPEncryptionContext &ctx, const std::vector<uint8_t> &frame)
{
   OVCP_MESSAGE *plain = ctx.decryptMessage(reinterpret_cast<const OVCP_ENCRYPTED_MESSAGE *>(frame.data()), frame.size());
   MemFree(plain);
   return plain != nullptr;
}

// Encrypts a fresh sample message and returns the frame as bytes that can be altered or delivered
// late. Each call uses up the context's next sequence number, so the order of calls sets the order
// of the frames.
std::vector<uint8_t> Encrypt(OVCPEncryptionContext &ctx, uint32_t id)
{
   OVCP_MESSAGE *msg = SampleMessage(id);
   OVCP_ENCRYPTED_MESSAGE *frame = ctx.encryptMessage(msg);
   MemFree(msg);
   std::vector<uint8_t> bytes = Bytes(frame, ntohl(frame->size));
   MemFree(frame);
   return bytes;
}
}

class OVCPEncryption : public ::testing::Test
{
protected:
   // One key serves the whole suite because generating a 2048-bit RSA key is slow. The tests only
   // read it.
   static EVP_PKEY *s_serverKey;

   static void SetUpTestSuite() { s_serverKey = RSAGenerateKey(2048); }
   static void TearDownTestSuite() { RSAFree(s_serverKey); }
};
EVP_PKEY *OVCPEncryption::s_serverKey = nullptr;

TEST_F(OVCPEncryption, KeyExchangeAndRoundTripInBothDirections)
{
   ASSERT_NE(s_serverKey, nullptr);
   struct Case
   {
      bool x509;
      uint32_t offered;
      int cipher;
   };
   // The offer is a bit mask indexed by cipher number. With both ciphers offered AES-256-GCM wins;
   // ChaCha20-Poly1305 is chosen when its bit is the only one set. The second case repeats the
   // first with the other public key format.
   const Case cases[] = {
      { true, OVCP_SUPPORTED_CIPHERS, OVCP_CIPHER_AES_256_GCM },
      { false, OVCP_SUPPORTED_CIPHERS, OVCP_CIPHER_AES_256_GCM },
      { true, 1u << OVCP_CIPHER_CHACHA20_POLY1305, OVCP_CIPHER_CHACHA20_POLY1305 },
   };
   for (const Case &c : cases)
   {
      Session s = Establish(s_serverKey, c.x509, c.offered);
      ASSERT_NE(s.keyHolder, nullptr);
      ASSERT_NE(s.peer, nullptr);
      EXPECT_EQ(s.keyHolder->getCipher(), c.cipher);
      EXPECT_EQ(s.peer->getCipher(), c.cipher);

      // Both directions run on the same pair of contexts, since each end has to encrypt and
      // decrypt with the one session key.
      for (auto [from, to] : { std::pair(s.keyHolder, s.peer), std::pair(s.peer, s.keyHolder) })
      {
         OVCP_MESSAGE *msg = SampleMessage(1);
         OVCP_ENCRYPTED_MESSAGE *frame = from->encryptMessage(msg);
         ASSERT_NE(frame, nullptr);
         EXPECT_EQ(ntohs(frame->code), CMD_ENCRYPTED_MESSAGE);
         EXPECT_EQ(ntohl(frame->size) % 8, 0u);
         std::vector<uint8_t> frameBytes = Bytes(frame, ntohl(frame->size));
         // The sample text travels as UTF-8, so in an unencrypted frame these six letters would
         // stand side by side. The - 1 leaves out the literal's terminating zero, which the
         // message text does not have at that place.
         EXPECT_EQ(std::search(frameBytes.begin(), frameBytes.end(), std::begin("secret"), std::end("secret") - 1), frameBytes.end())
            << "plain text must not show in the frame";
         OVCP_MESSAGE *plain = to->decryptMessage(frame, ntohl(frame->size));
         ASSERT_NE(plain, nullptr);
         EXPECT_EQ(Bytes(plain), Bytes(msg));
         MemFree(plain);
         MemFree(frame);
         MemFree(msg);
      }
   }
}

TEST_F(OVCPEncryption, TamperedFramesFailToDecrypt)
{
   Session s = Establish(s_serverKey, true);
   ASSERT_NE(s.peer, nullptr);
   std::vector<uint8_t> frame = Encrypt(*s.keyHolder, 1);
   // The frame ends with the tag followed by padding, and byte 3 holds the padding length. For
   // example, 120 bytes with 5 of padding and a 16-byte tag put the tag at 120 - 5 - 16 = 99 and
   // its last byte at 114.
   size_t tagStart = frame.size() - frame[3] - OVCP_AUTH_TAG_LENGTH;
   // Header words, the sequence number, ciphertext and tag are all covered.
   for (size_t offset : { size_t(0), size_t(2), size_t(3), size_t(7), size_t(8), size_t(15), size_t(16), size_t(20), tagStart - 1, tagStart,
                          frame.size() - frame[3] - 1 })
   {
      // Each round starts from the intact frame, so exactly one bit differs and a refusal can be
      // put down to that byte.
      std::vector<uint8_t> damaged = frame;
      damaged[offset] ^= 0x01;
      EXPECT_FALSE(Decrypts(*s.peer, damaged)) << "byte " << offset;
   }
   std::vector<uint8_t> truncated(frame.begin(), frame.end() - 8);
   EXPECT_FALSE(Decrypts(*s.peer, truncated));
   // A refused frame must not mark its sequence number as seen. If it did, the genuine frame would
   // be turned away here as a replay.
   EXPECT_TRUE(Decrypts(*s.peer, frame)) << "the untouched frame still decrypts after the failures";
}

TEST_F(OVCPEncryption, ReplayedReflectedAndForeignFramesFail)
{
   Session s = Establish(s_serverKey, true);
   // A second exchange with the same RSA key has to yield a different session key, which the last
   // check of this test relies on.
   Session other = Establish(s_serverKey, true);
   ASSERT_NE(s.peer, nullptr);
   ASSERT_NE(other.peer, nullptr);

   std::vector<uint8_t> first = Encrypt(*s.keyHolder, 1);
   EXPECT_TRUE(Decrypts(*s.peer, first));
   EXPECT_FALSE(Decrypts(*s.peer, first)) << "replay";
   // Both ends share one session key, so the direction must be part of what is verified; otherwise
   // a sender would accept its own frame.
   EXPECT_FALSE(Decrypts(*s.keyHolder, Encrypt(*s.keyHolder, 2))) << "reflected back to its sender";
   EXPECT_FALSE(Decrypts(*other.peer, Encrypt(*s.keyHolder, 3))) << "another session's key";
}

TEST_F(OVCPEncryption, ReorderedFramesWithinWindowAreAccepted)
{
   Session s = Establish(s_serverKey, true);
   ASSERT_NE(s.peer, nullptr);
   std::vector<std::vector<uint8_t>> frames;
   for (uint32_t i = 0; i < 70; i++)
      frames.push_back(Encrypt(*s.keyHolder, i));
   // Frame 1 arrives ahead of frame 0, which must still be accepted, though only once.
   EXPECT_TRUE(Decrypts(*s.peer, frames[1]));
   EXPECT_TRUE(Decrypts(*s.peer, frames[0])) << "late but within the window";
   EXPECT_FALSE(Decrypts(*s.peer, frames[0]));
   // Accepting frame 69 moves the window forward. Frame 2 is then 67 numbers behind and refused,
   // while frame 10 is 59 behind and still accepted, so the window's edge lies between these
   // distances.
   EXPECT_TRUE(Decrypts(*s.peer, frames[69]));
   EXPECT_FALSE(Decrypts(*s.peer, frames[2])) << "older than the window";
   EXPECT_TRUE(Decrypts(*s.peer, frames[10]));
}

TEST_F(OVCPEncryption, KeyExchangeFailures)
{
   OVCPMessage request(0, 1);
   PrepareKeyRequestMsg(&request, s_serverKey, true);
   std::shared_ptr<OVCPEncryptionContext> ctx;
   OVCPMessage *answer = nullptr;

   OVCPMessage noCiphers = request;
   // 0x80 sets just bit 7, which stands for a cipher number the library does not support, so the
   // two ends have nothing in common.
   noCiphers.setField(VID_SUPPORTED_ENCRYPTION, static_cast<uint32_t>(0x80));
   EXPECT_EQ(SetupEncryptionContext(&noCiphers, &ctx, &answer, nullptr, 5), OVCP_KEY_EXCHANGE_NO_CIPHERS);

   OVCPMessage badKey = request;
   const uint8_t junk[] = { 0x30, 0x03, 0x02, 0x01, 0x00 };
   badKey.setField(VID_PUBLIC_KEY, junk, sizeof(junk));
   EXPECT_EQ(SetupEncryptionContext(&badKey, &ctx, &answer, nullptr, 5), OVCP_KEY_EXCHANGE_INVALID_PUBLIC_KEY);

   // The same request that failed with altered fields succeeds unaltered, which shows that the
   // alterations caused the failures. Its answer is the basis for the cases below.
   ASSERT_EQ(SetupEncryptionContext(&request, &ctx, &answer, nullptr, 5), OVCP_KEY_EXCHANGE_SUCCESS);
   std::unique_ptr<OVCPMessage> goodAnswer(answer);
   std::shared_ptr<OVCPEncryptionContext> holder;

   OVCPMessage damaged = *goodAnswer;
   size_t size;
   const uint8_t *wrapped = damaged.getBinaryFieldPtr(VID_SESSION_KEY, &size);
   // The bytes are copied first because wrapped points into the message whose field is about to be
   // replaced.
   std::vector<uint8_t> flipped(wrapped, wrapped + size);
   flipped[size / 2] ^= 1;
   damaged.setField(VID_SESSION_KEY, flipped.data(), flipped.size());
   EXPECT_EQ(SetupEncryptionContext(&damaged, &holder, nullptr, s_serverKey, 5), OVCP_KEY_EXCHANGE_INVALID_SESSION_KEY);

   // A valid key of the right size that does not match gives the same result as a damaged session
   // key, so callers cannot tell these two causes apart.
   EVP_PKEY *wrongKey = RSAGenerateKey(2048);
   EXPECT_EQ(SetupEncryptionContext(goodAnswer.get(), &holder, nullptr, wrongKey, 5), OVCP_KEY_EXCHANGE_INVALID_SESSION_KEY);
   RSAFree(wrongKey);

   OVCPMessage unknownCipher = *goodAnswer;
   // The session key in this answer is intact; the cipher number alone has to make the exchange
   // fail.
   unknownCipher.setField(VID_CIPHER, static_cast<int16_t>(7));
   EXPECT_EQ(SetupEncryptionContext(&unknownCipher, &holder, nullptr, s_serverKey, 5), OVCP_KEY_EXCHANGE_NO_CIPHERS);
   EXPECT_EQ(holder, nullptr) << "no context after a failed exchange";

   // Without a private key a session key answer cannot be processed, and a message that belongs to
   // no key exchange is refused with the same result.
   EXPECT_EQ(SetupEncryptionContext(goodAnswer.get(), &holder, nullptr, nullptr, 5), OVCP_KEY_EXCHANGE_INTERNAL_ERROR);
   OVCPMessage unrelated(CMD_KEEPALIVE, 1);
   EXPECT_EQ(SetupEncryptionContext(&unrelated, &holder, &answer, s_serverKey, 5), OVCP_KEY_EXCHANGE_INTERNAL_ERROR);
}

// The allowed set narrows what is offered and what is accepted; a set with
// nothing runnable in it is refused.
TEST_F(OVCPEncryption, AllowedCiphersLimitOfferAndChoice)
{
   // The allowed set belongs to the library, not to a context, so it affects every later exchange
   // in the process. An empty set is refused.
   EXPECT_FALSE(InitCryptoLib(0));
   ASSERT_TRUE(InitCryptoLib(1u << OVCP_CIPHER_CHACHA20_POLY1305));
   EXPECT_EQ(OVCPGetSupportedCiphersAsText(), String(L"ChaCha20-Poly1305"));

   OVCPMessage request(0, 1);
   PrepareKeyRequestMsg(&request, s_serverKey, true);
   EXPECT_EQ(request.getFieldAsUInt32(VID_SUPPORTED_ENCRYPTION), 1u << OVCP_CIPHER_CHACHA20_POLY1305);

   OVCPMessage aesOnly = request;
   aesOnly.setField(VID_SUPPORTED_ENCRYPTION, static_cast<uint32_t>(1u << OVCP_CIPHER_AES_256_GCM));
   std::shared_ptr<OVCPEncryptionContext> ctx;
   OVCPMessage *answer = nullptr;
   EXPECT_EQ(SetupEncryptionContext(&aesOnly, &ctx, &answer, nullptr, 5), OVCP_KEY_EXCHANGE_NO_CIPHERS);

   // Establish puts both ciphers into the request, so the choice of ChaCha20-Poly1305 shows that
   // the answering end applies its own limit and does not rely on the offer.
   Session s = Establish(s_serverKey, true, OVCP_SUPPORTED_CIPHERS);
   ASSERT_NE(s.keyHolder, nullptr);
   EXPECT_EQ(s.keyHolder->getCipher(), OVCP_CIPHER_CHACHA20_POLY1305);

   // Puts both ciphers back, because other tests of the suite expect AES-256-GCM to be chosen.
   EXPECT_TRUE(InitCryptoLib(OVCP_SUPPORTED_CIPHERS));
}

TEST_F(OVCPEncryption, LoadsKeyFromPemFile)
{
   // A writable array, since mkstemp replaces the X characters in place; path then holds the real
   // file name.
   char path[] = "/tmp/ovcp-key-XXXXXX";
   int fd = mkstemp(path);
   ASSERT_GE(fd, 0);
   // The stream takes over the descriptor, so fclose closes both and also flushes the key before
   // it is loaded.
   FILE *f = fdopen(fd, "w");
   ASSERT_TRUE(PEM_write_PrivateKey(f, s_serverKey, nullptr, nullptr, 0, nullptr, nullptr));
   fclose(f);
   EVP_PKEY *loaded = RSALoadKeyFromPEMFile(path);
   ASSERT_NE(loaded, nullptr);
   // EVP_PKEY_eq returns 1 for equal keys but negative values for errors, so the result is
   // compared with 1 and not taken as a boolean.
   EXPECT_EQ(EVP_PKEY_eq(loaded, s_serverKey), 1);
   RSAFree(loaded);

   f = fopen(path, "w");
   fputs("not a key\n", f);
   fclose(f);
   EXPECT_EQ(RSALoadKeyFromPEMFile(path), nullptr);
   unlink(path);
   EXPECT_EQ(RSALoadKeyFromPEMFile(path), nullptr);
}
