// Per-connection encryption of OVCP messages and the key exchange that sets
// it up.
//
// Key exchange. The side that holds an RSA key pair (the server) sends a key
// request (PrepareKeyRequestMsg): its public key in VID_PUBLIC_KEY (DER,
// SubjectPublicKeyInfo or PKCS#1 RSAPublicKey) and the ciphers it supports in
// VID_SUPPORTED_ENCRYPTION. The peer picks a cipher, draws a random 256-bit
// session key, wraps it with RSA-OAEP (SHA-256) under that public key and
// answers CMD_SESSION_KEY with the wrapped key in VID_SESSION_KEY and the
// cipher in VID_CIPHER. SetupEncryptionContext does the peer's part when
// given the key request, and the key holder's part (unwrapping with its
// private key) when given the CMD_SESSION_KEY answer.
//
// Encrypted frame (CMD_ENCRYPTED_MESSAGE), all words big-endian:
//   code (2), reserved (1, zero), padding length (1), total size (4),
//   sequence number (8), ciphertext of the whole serialized message,
//   16-byte authentication tag, zero padding to a multiple of 8.
// The cipher is an AEAD (AES-256-GCM or ChaCha20-Poly1305); the 16-byte frame
// header is authenticated data and the nonce is a 4-byte direction value
// followed by the sequence number, so the two directions never share a nonce
// and a frame reflected back to its sender does not decrypt. A receiver keeps
// a 64-frame window of sequence numbers and refuses any frame seen before or
// older than the window, so a replayed frame fails like a tampered one.
//
// Thread-safety: a context may be used by one sending and one receiving
// thread at once (and by several senders); the sequence counter is atomic and
// the replay window is locked.
#pragma once

#include "ovtypes.h"
#include "ovcp.h"
#include "ovmutex.h"
#include <atomic>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_cipher_st EVP_CIPHER;

// Cipher identifiers: bits of VID_SUPPORTED_ENCRYPTION, values of VID_CIPHER.
#define OVCP_CIPHER_AES_256_GCM       0
#define OVCP_CIPHER_CHACHA20_POLY1305 1
#define OVCP_SUPPORTED_CIPHERS        ((1 << OVCP_CIPHER_AES_256_GCM) | (1 << OVCP_CIPHER_CHACHA20_POLY1305))

// Names of the allowed ciphers that this process can run, joined by ", "
// (programs print them with their version); empty when none can.
String OVCPGetSupportedCiphersAsText();

// Limits the ciphers that key exchanges offer and accept to the bits of the
// mask (all supported ones until called). False when no allowed cipher can
// run in this process; the mask is kept anyway.
bool InitCryptoLib(uint32_t allowedCiphers);
// Supported ciphers within the mask of InitCryptoLib.
uint32_t OVCPGetAllowedCiphers();

#define OVCP_SESSION_KEY_LENGTH 32
#define OVCP_AUTH_TAG_LENGTH    16

// Results of SetupEncryptionContext.
#define OVCP_KEY_EXCHANGE_SUCCESS             0
#define OVCP_KEY_EXCHANGE_NO_CIPHERS          42
#define OVCP_KEY_EXCHANGE_INVALID_PUBLIC_KEY  43
#define OVCP_KEY_EXCHANGE_INVALID_SESSION_KEY 44
#define OVCP_KEY_EXCHANGE_INTERNAL_ERROR      45

// Header of an encrypted frame on the wire; the encrypted message follows.
struct OVCP_ENCRYPTED_MESSAGE
{
   uint16_t code;
   uint8_t reserved;
   uint8_t padding;
   uint32_t size;
   uint64_t sequence;
};
static_assert(sizeof(OVCP_ENCRYPTED_MESSAGE) == OVCP_HEADER_SIZE);

class OVCPEncryptionContext
{
   int m_cipher;
   EVP_CIPHER *m_evpCipher;
   uint8_t m_key[OVCP_SESSION_KEY_LENGTH];
   uint32_t m_sendDirection;
   uint32_t m_receiveDirection;
   std::atomic<uint64_t> m_sendSequence;
   FastMutex m_replayLock;
   uint64_t m_highestReceived;
   uint64_t m_receivedWindow; // bit n: frame m_highestReceived - n arrived

   OVCPEncryptionContext(int cipher, EVP_CIPHER *evpCipher, const uint8_t *key, bool keyHolder);
   bool isFresh(uint64_t sequence);
   void markReceived(uint64_t sequence);

public:
   // keyHolder: this side sent the key request (and owns the RSA key pair).
   // Null for an unknown cipher or a key of the wrong length.
   static std::shared_ptr<OVCPEncryptionContext> create(int cipher, const uint8_t *key, size_t keyLength, bool keyHolder);
   ~OVCPEncryptionContext();
   OVCPEncryptionContext(const OVCPEncryptionContext &) = delete;
   OVCPEncryptionContext &operator=(const OVCPEncryptionContext &) = delete;

   int getCipher() const { return m_cipher; }

   // Encrypted frame of a serialized message, malloc'ed (caller frees with
   // MemFree); null on failure.
   OVCP_ENCRYPTED_MESSAGE *encryptMessage(const OVCP_MESSAGE *msg);
   // Serialized message from a frame of frameSize available bytes, malloc'ed;
   // null when the frame is malformed, tampered with, replayed or not from
   // the other side of this session.
   OVCP_MESSAGE *decryptMessage(const OVCP_ENCRYPTED_MESSAGE *frame, size_t frameSize);
};

// Sends a serialized message whole over a socket, as an encrypted frame
// when context is given: true when every byte left within timeoutMs. lock,
// when given, keeps concurrent senders' frames apart.
bool SendOVCPMessage(int socket, const OVCP_MESSAGE *msg, OVCPEncryptionContext *context, Mutex *lock, uint32_t timeoutMs);

// Fills msg as a key request: its code becomes CMD_REQUEST_SESSION_KEY; the
// public half of serverKey goes in X.509 SubjectPublicKeyInfo form when
// useX509Format is set, else as a PKCS#1 RSAPublicKey.
void PrepareKeyRequestMsg(OVCPMessage *msg, EVP_PKEY *serverKey, bool useX509Format);

// Given a key request: builds the peer's context and its CMD_SESSION_KEY
// answer (*response, owned by the caller; same request id, protocol version
// given). Given a CMD_SESSION_KEY answer: unwraps it with privateKey and
// builds the key holder's context (response may be null). Returns one of
// OVCP_KEY_EXCHANGE_*; *context is set only on success.
uint32_t SetupEncryptionContext(const OVCPMessage *msg, std::shared_ptr<OVCPEncryptionContext> *context, OVCPMessage **response,
                                EVP_PKEY *privateKey, int protocolVersion);

// Key pairs of the key holder. Each returned key is released with RSAFree.
EVP_PKEY *RSAGenerateKey(int bits);
// Reads an RSA private key from a PEM file (UTF-8 path); null when the file
// is missing, unreadable or holds no RSA key.
EVP_PKEY *RSALoadKeyFromPEMFile(const char *path);
void RSAFree(EVP_PKEY *key);
