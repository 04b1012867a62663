// Mapping data as users and nodes store it. A public key may be typed as a
// PEM block (public key or certificate), as the hexadecimal DER key or as
// its fingerprint; it is kept as the fingerprint, which is what the
// certificate check compares.
#include "ovcore-security-ca.h"
#include "ovcore-security-user-certificates.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cwctype>
#include <string>
#include <vector>

// Brings typed mapping data into the form that is stored. NormalizeCertificateMappingData trims
// the text and sends it to NormalizePublicKey for the public key method, or passes it through
// within the length limit for the others. PEM blocks and hexadecimal keys are both decoded to an
// EVP_PKEY, whose fingerprint becomes the result. The helpers hand over ownership of the key they
// return, and NormalizePublicKey frees it.
static const size_t MAX_MAPPING_DATA_LENGTH = 500;
static const size_t FINGERPRINT_DIGITS = 64;

static EVP_PKEY *PublicKeyFromDer(const std::vector<uint8_t> &der)
{
   const unsigned char *p = der.data();
   EVP_PKEY *key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
   if (key != nullptr)
      return key;
   // The d2i functions may advance the pointer they are given, so the second attempt, for a bare
   // RSA key without the algorithm header, starts again at the first byte.
   p = der.data();
   return d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
}

static EVP_PKEY *PublicKeyFromCertificateDer(const std::vector<uint8_t> &der)
{
   const unsigned char *p = der.data();
   X509 *certificate = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
   if (certificate == nullptr)
      return nullptr;
   // The returned key holds its own reference and outlives the certificate freed next.
   EVP_PKEY *key = X509_get_pubkey(certificate);
   X509_free(certificate);
   return key;
}

static bool DecodeBase64(const std::string &text, std::vector<uint8_t> *bytes)
{
   // Four characters decode to three bytes, and three more are kept for an incomplete last group:
   // 10 characters reserve 9 bytes. The buffer is cut to the real length after decoding.
   bytes->resize(text.size() / 4 * 3 + 3);
   EVP_ENCODE_CTX *context = EVP_ENCODE_CTX_new();
   if (context == nullptr)
      return false;
   int length = 0, tail = 0;
   EVP_DecodeInit(context);
   // EVP_DecodeUpdate returns 0 when it has met the end of the data, which is a success; only a
   // negative value is an error.
   bool decoded = (EVP_DecodeUpdate(context, bytes->data(), &length, reinterpret_cast<const unsigned char *>(text.data()),
                                    static_cast<int>(text.size())) >= 0) &&
                  (EVP_DecodeFinal(context, bytes->data() + length, &tail) == 1);
   EVP_ENCODE_CTX_free(context);
   bytes->resize(decoded ? static_cast<size_t>(length + tail) : 0);
   return decoded && !bytes->empty();
}

static EVP_PKEY *PublicKeyFromPem(const String &text)
{
   char *utf8 = text.getUTF8String();
   std::string pem(utf8);
   MemFree(utf8);
   static const std::string BEGIN = "-----BEGIN ", END = "-----END ", DASHES = "-----";
   // Relies on the caller having found the BEGIN marker. Without one, npos plus 11 would wrap
   // around to 10 and the search would go on from there.
   size_t labelStart = pem.find(BEGIN) + BEGIN.size();
   size_t labelEnd = pem.find(DASHES, labelStart);
   if (labelEnd == std::string::npos)
      return nullptr;
   size_t bodyStart = labelEnd + DASHES.size();
   size_t bodyEnd = pem.find(END, bodyStart);
   if (bodyEnd == std::string::npos)
      return nullptr;
   std::string label = pem.substr(labelStart, labelEnd - labelStart);
   std::string body;
   // Dropping white space lets a block decode even when pasting has turned its line breaks into
   // blanks.
   for (size_t i = bodyStart; i < bodyEnd; i++)
      if (!isspace(static_cast<unsigned char>(pem[i])))
         body += pem[i];
   std::vector<uint8_t> der;
   if (!DecodeBase64(body, &der))
      return nullptr;
   if ((label == "PUBLIC KEY") || (label == "RSA PUBLIC KEY"))
      return PublicKeyFromDer(der);
   if (label == "CERTIFICATE")
      return PublicKeyFromCertificateDer(der);
   return nullptr;
}

// The hexadecimal digits, upper-cased, with blanks and colons dropped; false
// for any other character.
static bool CollectHexDigits(const String &text, std::wstring *digits)
{
   for (size_t i = 0; i < text.length(); i++)
   {
      wchar_t ch = text.charAt(i);
      // "ab:CD 1f" is collected as "ABCD1F".
      if (iswxdigit(ch))
         digits->push_back(static_cast<wchar_t>(towupper(ch)));
      else if (!iswspace(ch) && (ch != L':'))
         return false;
   }
   return true;
}

static std::vector<uint8_t> BytesOfHex(const std::wstring &digits)
{
   // Needs an even count of hexadecimal digits, which NormalizePublicKey ensures: "0A1F" gives the
   // bytes 10 and 31. With digits only, stoi has no reason to throw.
   std::vector<uint8_t> bytes(digits.size() / 2);
   for (size_t i = 0; i < bytes.size(); i++)
      bytes[i] = static_cast<uint8_t>(std::stoi(digits.substr(i * 2, 2), nullptr, 16));
   return bytes;
}

static bool NormalizePublicKey(const String &text, String *normalized)
{
   EVP_PKEY *key = nullptr;
   if (text.contains(L"-----BEGIN "))
   {
      key = PublicKeyFromPem(text);
   }
   else
   {
      std::wstring digits;
      if (!CollectHexDigits(text, &digits))
         return false;
      // Exactly 64 digits count as a finished fingerprint and are stored upper-cased, without
      // being decoded as a key.
      if (digits.size() == FINGERPRINT_DIGITS)
      {
         *normalized = digits.c_str();
         return true;
      }
      // An odd count is refused because halving it would silently drop the last digit.
      if (digits.empty() || (digits.size() % 2 != 0))
         return false;
      key = PublicKeyFromDer(BytesOfHex(digits));
   }
   if (key == nullptr)
      return false;
   wchar_t fingerprint[FINGERPRINT_DIGITS + 1];
   bool done = GetPublicKeyFingerprint(key, fingerprint);
   EVP_PKEY_free(key);
   if (done)
      *normalized = fingerprint;
   return done;
}

bool NormalizeCertificateMappingData(CertificateMappingMethod method, const wchar_t *data, String *normalized)
{
   *normalized = String();
   // Null or blank data is valid input and gives an empty result with true; false is kept for data
   // that cannot be used.
   if (data == nullptr)
      return true;
   String text = String(data).trimmed();
   if (text.isEmpty())
      return true;
   if (method == MAP_CERTIFICATE_BY_PUBKEY)
      return NormalizePublicKey(text, normalized);
   // Tested only after the public key method has returned, since a pasted PEM block may well be
   // longer than 500 characters while its fingerprint is not.
   if (text.length() > MAX_MAPPING_DATA_LENGTH)
      return false;
   *normalized = text;
   return true;
}
