// libcrypto's functions as the base and script libraries call them, loaded
// at the first call that needs one: a program that never hashes, signs or
// encrypts (a script host whose scripts call no digest) starts without
// libcrypto's load and its 20,000 relocations. A program that links
// libcrypto itself gets the copy already loaded.
//
// Thread-safe: the first call loads the library under the guard of a
// function-local static; the table never changes afterwards.
#pragma once

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

// clang-format off
#define OV_LIBCRYPTO_FUNCTIONS(F)       \
   F(BIO_free)                          \
   F(BIO_new_file)                      \
   F(CRYPTO_free)                       \
   F(CRYPTO_memcmp)                     \
   F(ERR_error_string_n)                \
   F(ERR_get_error)                     \
   F(EVP_CIPHER_CTX_ctrl)               \
   F(EVP_CIPHER_CTX_free)               \
   F(EVP_CIPHER_CTX_new)                \
   F(EVP_CIPHER_fetch)                  \
   F(EVP_CIPHER_free)                   \
   F(EVP_CipherFinal_ex)                \
   F(EVP_CipherInit_ex)                 \
   F(EVP_CipherUpdate)                  \
   F(EVP_DecodeBlock)                   \
   F(EVP_DecodeFinal)                   \
   F(EVP_DecodeInit)                    \
   F(EVP_DecodeUpdate)                  \
   F(EVP_Digest)                        \
   F(EVP_DigestFinal_ex)                \
   F(EVP_DigestInit_ex)                 \
   F(EVP_DigestUpdate)                  \
   F(EVP_ENCODE_CTX_free)               \
   F(EVP_ENCODE_CTX_new)                \
   F(EVP_EncodeBlock)                   \
   F(EVP_KDF_CTX_free)                  \
   F(EVP_KDF_CTX_new)                   \
   F(EVP_KDF_derive)                    \
   F(EVP_KDF_fetch)                     \
   F(EVP_KDF_free)                      \
   F(EVP_MD_CTX_free)                   \
   F(EVP_MD_CTX_new)                    \
   F(EVP_PKEY_CTX_free)                 \
   F(EVP_PKEY_CTX_new_from_pkey)        \
   F(EVP_PKEY_CTX_set_rsa_mgf1_md)      \
   F(EVP_PKEY_CTX_set_rsa_oaep_md)      \
   F(EVP_PKEY_CTX_set_rsa_padding)      \
   F(EVP_PKEY_Q_keygen)                 \
   F(EVP_PKEY_decrypt)                  \
   F(EVP_PKEY_decrypt_init)             \
   F(EVP_PKEY_encrypt)                  \
   F(EVP_PKEY_encrypt_init)             \
   F(EVP_PKEY_free)                     \
   F(EVP_PKEY_is_a)                     \
   F(EVP_aes_256_gcm)                   \
   F(EVP_md5)                           \
   F(EVP_sha1)                          \
   F(EVP_sha256)                        \
   F(HMAC)                              \
   F(OPENSSL_cleanse)                   \
   F(OSSL_LIB_CTX_new)                  \
   F(OSSL_PROVIDER_load)                \
   F(OSSL_PARAM_construct_end)          \
   F(OSSL_PARAM_construct_octet_string) \
   F(OSSL_PARAM_construct_utf8_string)  \
   F(PEM_read_bio_PrivateKey)           \
   F(RAND_bytes)                        \
   F(d2i_PUBKEY)                        \
   F(d2i_PublicKey)                     \
   F(i2d_PUBKEY)                        \
   F(i2d_PublicKey)
// clang-format on

struct LibCryptoFunctions
{
#define OV_LIBCRYPTO_POINTER(name) decltype(&::name) name;
   OV_LIBCRYPTO_FUNCTIONS(OV_LIBCRYPTO_POINTER)
#undef OV_LIBCRYPTO_POINTER
};

// Loads libcrypto at the first call. Where the library or one of its
// functions cannot be found, the process ends with the linker's reason on
// standard error, as it did at start while it was linked.
const LibCryptoFunctions &LibCrypto();
