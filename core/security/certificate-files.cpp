// Reading the PEM files of a configured certificate pair. A key's pass phrase
// may be given in the encrypted form the password tool makes, with the login
// name it uses for key pass phrases.
#include "certificate-files.h"
#include "ovcore-kernel-config.h"

#include <ovlog.h>
#include <ovsecret.h>
#include <ovtls-certificate.h>
#include <ovunicode.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

// Reads PEM files through OpenSSL and assembles a certificate with its matching key.
// LoadCertificateFromFiles opens the certificate file, decrypts the pass phrase and lets ReadPair
// read and compare both halves; on failure it releases whatever was read. Objects returned belong
// to the caller, who frees them with X509_free and EVP_PKEY_free. OpenSSL's error queue links the
// steps: it is emptied before the reading so that LoadErrorText finds only errors of this load.
#define CERTIFICATE_DEBUG_TAG L"crypto.cert"

// Part of the decryption of stored pass phrases; with another value, those already encrypted could
// no longer be read.
static const char KEY_PASSPHRASE_LOGIN[] = "orvane";

static BIO *OpenFile(const wchar_t *path)
{
   // A character takes at most four bytes in UTF-8.
   char utf8[MAX_PATH * 4];
   wchar_to_utf8(path, -1, utf8, sizeof(utf8));
   return BIO_new_file(utf8, "r");
}

static X509 *ReadCertificate(BIO *file, const char *password)
{
   // With no callback, OpenSSL takes the last argument as the pass phrase. It must not be null
   // even when there is none, since OpenSSL would then prompt on the terminal; an empty string
   // prevents that.
   return PEM_read_bio_X509(file, nullptr, nullptr, const_cast<char *>(password));
}

static EVP_PKEY *ReadPrivateKey(BIO *file, const char *password)
{
   return PEM_read_bio_PrivateKey(file, nullptr, nullptr, const_cast<char *>(password));
}

X509 *ReadCertificate(const wchar_t *path)
{
   BIO *file = OpenFile(path);
   if (file == nullptr)
      return nullptr;
   X509 *certificate = ReadCertificate(file, "");
   BIO_free(file);
   return certificate;
}

EVP_PKEY *ReadPrivateKey(const wchar_t *path, const char *password)
{
   BIO *file = OpenFile(path);
   if (file == nullptr)
      return nullptr;
   EVP_PKEY *key = ReadPrivateKey(file, password);
   BIO_free(file);
   return key;
}

static const char *LoadErrorText(char *buffer, size_t size)
{
   // Takes the oldest queued error, which is the first thing that went wrong. The result may point
   // into buffer, so it is valid only as long as buffer is.
   unsigned long error = ERR_get_error();
   if (error == 0)
      return "private key does not match certificate";
   ERR_error_string_n(error, buffer, size);
   return buffer;
}

// The key is read through a file of its own even when it shares the
// certificate's, since it may stand before the certificate there.
static bool ReadPair(BIO *certificateFile, const CertificateFiles &files, const wchar_t *label, const char *password, X509 **certificate,
                     EVP_PKEY **key)
{
   *certificate = ReadCertificate(certificateFile, password);
   const wchar_t *keyPath = (files.key[0] != 0) ? files.key : files.certificate;
   BIO *keyFile = OpenFile(keyPath);
   if (keyFile == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, CERTIFICATE_DEBUG_TAG, L"Cannot load %ls certificate key from %ls (%hs)", label, keyPath, strerror(errno));
      // A certificate already read stays in *certificate here; LoadCertificateFromFiles frees it.
      return false;
   }
   *key = ReadPrivateKey(keyFile, password);
   BIO_free(keyFile);
   // The null tests come first so that the comparison gets two real objects.
   if ((*certificate == nullptr) || (*key == nullptr) || (X509_check_private_key(*certificate, *key) != 1))
   {
      char error[256];
      ovlog_write_tag(OVLOG_ERROR, CERTIFICATE_DEBUG_TAG, L"Cannot load %ls certificate from %ls (%hs)", label, files.certificate,
                      LoadErrorText(error, sizeof(error)));
      return false;
   }
   return true;
}

bool LoadCertificateFromFiles(const CertificateFiles &files, const wchar_t *label, X509 **certificate, EVP_PKEY **key)
{
   *certificate = nullptr;
   *key = nullptr;
   if (files.certificate[0] == 0)
   {
      ovlog_write_tag(OVLOG_INFO, CERTIFICATE_DEBUG_TAG, L"%ls certificate not set", label);
      return false;
   }
   BIO *certificateFile = OpenFile(files.certificate);
   if (certificateFile == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, CERTIFICATE_DEBUG_TAG, L"Cannot load %ls certificate from %ls (%hs)", label, files.certificate,
                      strerror(errno));
      return false;
   }
   char password[256];
   DecryptPasswordA(KEY_PASSPHRASE_LOGIN, files.password, password, sizeof(password));
   // Errors left on this thread by earlier OpenSSL calls would otherwise be logged as the cause of
   // a failure here.
   ERR_clear_error();
   bool loaded = ReadPair(certificateFile, files, label, password, certificate, key);
   // Wiped before the result is looked at, so the plain pass phrase is cleared on success and
   // failure alike.
   OPENSSL_cleanse(password, sizeof(password));
   BIO_free(certificateFile);
   if (!loaded)
   {
      // Both free functions accept null, so a half-read pair is released too. The pointers are
      // then reset so that the caller cannot free them a second time.
      X509_free(*certificate);
      EVP_PKEY_free(*key);
      *certificate = nullptr;
      *key = nullptr;
      return false;
   }
   ovlog_debug_tag(CERTIFICATE_DEBUG_TAG, 3, L"%ls certificate: %ls", label, GetCertificateSubjectString(*certificate).cstr());
   return true;
}
