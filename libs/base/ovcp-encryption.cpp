// Message encryption of an established OVCP session: AEAD frames with
// direction-bound nonces and a replay window. The frame layout is
// documented in ovcp-crypto.h.
#include "ovcp-crypto.h"
#include "ovcp-codes.h"
#include "ovlibcrypto.h"

#include <arpa/inet.h>
#include <climits>
#include <endian.h>

namespace
{
constexpr size_t NONCE_LENGTH = 12;
constexpr uint64_t REPLAY_WINDOW = 64;
// Direction values in the nonce: frames sent by the key holder, and frames
// sent by its peer.
constexpr uint32_t DIRECTION_FROM_KEY_HOLDER = 1;
constexpr uint32_t DIRECTION_FROM_PEER = 2;

const char *CipherName(int cipher)
{
   switch (cipher)
   {
      case OVCP_CIPHER_AES_256_GCM:
         return "AES-256-GCM";
      case OVCP_CIPHER_CHACHA20_POLY1305:
         return "ChaCha20-Poly1305";
      default:
         return nullptr;
   }
}

void BuildNonce(uint8_t *nonce, uint32_t direction, uint64_t sequence)
{
   uint32_t d = htonl(direction);
   uint64_t s = htobe64(sequence);
   memcpy(nonce, &d, 4);
   memcpy(nonce + 4, &s, 8);
}

size_t Align8(size_t n)
{
   return (n + 7) & ~static_cast<size_t>(7);
}

// One AEAD pass over in[0..size) into out; on encryption the tag is written
// to tag, on decryption it is checked against tag.
bool RunCipher(const EVP_CIPHER *cipher, const uint8_t *key, const uint8_t *nonce, const uint8_t *aad, const uint8_t *in, size_t size,
               uint8_t *out, uint8_t *tag, bool encrypt)
{
   EVP_CIPHER_CTX *ctx = LibCrypto().EVP_CIPHER_CTX_new();
   if (ctx == nullptr)
      return false;
   int len;
   bool ok = LibCrypto().EVP_CipherInit_ex(ctx, cipher, nullptr, key, nonce, encrypt ? 1 : 0) == 1 &&
             LibCrypto().EVP_CipherUpdate(ctx, nullptr, &len, aad, OVCP_HEADER_SIZE) == 1 &&
             LibCrypto().EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(size)) == 1;
   if (ok && !encrypt)
      ok = LibCrypto().EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, OVCP_AUTH_TAG_LENGTH, tag) == 1;
   if (ok)
      ok = LibCrypto().EVP_CipherFinal_ex(ctx, out + len, &len) == 1;
   if (ok && encrypt)
      ok = LibCrypto().EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, OVCP_AUTH_TAG_LENGTH, tag) == 1;
   LibCrypto().EVP_CIPHER_CTX_free(ctx);
   return ok;
}
}

OVCPEncryptionContext::OVCPEncryptionContext(int cipher, EVP_CIPHER *evpCipher, const uint8_t *key, bool keyHolder)
    : m_cipher(cipher), m_evpCipher(evpCipher), m_sendDirection(keyHolder ? DIRECTION_FROM_KEY_HOLDER : DIRECTION_FROM_PEER),
      m_receiveDirection(keyHolder ? DIRECTION_FROM_PEER : DIRECTION_FROM_KEY_HOLDER), m_sendSequence(0), m_highestReceived(0),
      m_receivedWindow(0)
{
   memcpy(m_key, key, OVCP_SESSION_KEY_LENGTH);
}

OVCPEncryptionContext::~OVCPEncryptionContext()
{
   LibCrypto().OPENSSL_cleanse(m_key, sizeof(m_key));
   LibCrypto().EVP_CIPHER_free(m_evpCipher);
}

std::shared_ptr<OVCPEncryptionContext> OVCPEncryptionContext::create(int cipher, const uint8_t *key, size_t keyLength, bool keyHolder)
{
   const char *name = CipherName(cipher);
   if (name == nullptr || keyLength != OVCP_SESSION_KEY_LENGTH)
      return nullptr;
   EVP_CIPHER *evpCipher = LibCrypto().EVP_CIPHER_fetch(nullptr, name, nullptr);
   if (evpCipher == nullptr)
      return nullptr;
   return std::shared_ptr<OVCPEncryptionContext>(new OVCPEncryptionContext(cipher, evpCipher, key, keyHolder));
}

OVCP_ENCRYPTED_MESSAGE *OVCPEncryptionContext::encryptMessage(const OVCP_MESSAGE *msg)
{
   size_t plainSize = ntohl(msg->size);
   if (plainSize < OVCP_HEADER_SIZE || plainSize > INT_MAX - 64)
      return nullptr;
   size_t used = OVCP_HEADER_SIZE + plainSize + OVCP_AUTH_TAG_LENGTH;
   size_t frameSize = Align8(used);
   auto frame = static_cast<OVCP_ENCRYPTED_MESSAGE *>(MemAllocZeroed(frameSize));
   if (frame == nullptr)
      return nullptr;
   uint64_t sequence = m_sendSequence.fetch_add(1) + 1;
   frame->code = htons(CMD_ENCRYPTED_MESSAGE);
   frame->padding = static_cast<uint8_t>(frameSize - used);
   frame->size = htonl(static_cast<uint32_t>(frameSize));
   frame->sequence = htobe64(sequence);

   uint8_t nonce[NONCE_LENGTH];
   BuildNonce(nonce, m_sendDirection, sequence);
   uint8_t *out = reinterpret_cast<uint8_t *>(frame) + OVCP_HEADER_SIZE;
   if (!RunCipher(m_evpCipher, m_key, nonce, reinterpret_cast<const uint8_t *>(frame), reinterpret_cast<const uint8_t *>(msg), plainSize,
                  out, out + plainSize, true))
   {
      MemFree(frame);
      return nullptr;
   }
   return frame;
}

bool OVCPEncryptionContext::isFresh(uint64_t sequence)
{
   if (sequence > m_highestReceived)
      return true;
   uint64_t age = m_highestReceived - sequence;
   return age < REPLAY_WINDOW && (m_receivedWindow & (1ULL << age)) == 0;
}

void OVCPEncryptionContext::markReceived(uint64_t sequence)
{
   if (sequence > m_highestReceived)
   {
      uint64_t shift = sequence - m_highestReceived;
      m_receivedWindow = (shift >= REPLAY_WINDOW) ? 0 : (m_receivedWindow << shift);
      m_receivedWindow |= 1;
      m_highestReceived = sequence;
   }
   else
   {
      m_receivedWindow |= 1ULL << (m_highestReceived - sequence);
   }
}

OVCP_MESSAGE *OVCPEncryptionContext::decryptMessage(const OVCP_ENCRYPTED_MESSAGE *frame, size_t frameSize)
{
   if (frameSize < OVCP_HEADER_SIZE)
      return nullptr;
   size_t size = ntohl(frame->size);
   if (ntohs(frame->code) != CMD_ENCRYPTED_MESSAGE || frame->reserved != 0 || frame->padding > 7 || size > frameSize ||
       size < static_cast<size_t>(OVCP_HEADER_SIZE + OVCP_HEADER_SIZE + OVCP_AUTH_TAG_LENGTH + frame->padding))
      return nullptr;
   uint64_t sequence = be64toh(frame->sequence);
   if (sequence == 0)
      return nullptr;
   {
      FastLockGuard lock(m_replayLock);
      if (!isFresh(sequence))
         return nullptr;
   }

   size_t plainSize = size - OVCP_HEADER_SIZE - OVCP_AUTH_TAG_LENGTH - frame->padding;
   if (plainSize > INT_MAX - 64)
      return nullptr;
   auto plain = static_cast<OVCP_MESSAGE *>(MemAlloc(plainSize));
   if (plain == nullptr)
      return nullptr;
   uint8_t nonce[NONCE_LENGTH];
   BuildNonce(nonce, m_receiveDirection, sequence);
   const uint8_t *in = reinterpret_cast<const uint8_t *>(frame) + OVCP_HEADER_SIZE;
   uint8_t tag[OVCP_AUTH_TAG_LENGTH];
   memcpy(tag, in + plainSize, sizeof(tag));
   bool ok = RunCipher(m_evpCipher, m_key, nonce, reinterpret_cast<const uint8_t *>(frame), in, plainSize, reinterpret_cast<uint8_t *>(plain),
                       tag, false) &&
             ntohl(plain->size) == plainSize;
   if (ok)
   {
      // Checked again under the lock: two threads may have raced with one frame.
      FastLockGuard lock(m_replayLock);
      ok = isFresh(sequence);
      if (ok)
         markReceived(sequence);
   }
   if (!ok)
   {
      MemFree(plain);
      return nullptr;
   }
   return plain;
}
