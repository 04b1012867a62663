// Mapping data as it is stored: trimming and length for the text methods,
// and for publicKey the forms a key may be typed in (PEM key, RSA key and
// certificate made by the openssl command line, hexadecimal DER, a
// fingerprint with separators) all giving openssl's own fingerprint.
#include "openssl-folder.h"

#include <ovcore-security-user-certificates.h>

#include <cwctype>
#include <string>

namespace
{
// Widens character by character without decoding, which is right only for ASCII. The PEM text,
// hexadecimal digits and separators passed here are all ASCII.
std::wstring Wide(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

// Writes two lowercase digits per byte, high half first, so the bytes 30 82 become "3082" and the
// result is twice as long as the input.
std::string Hex(const std::string &bytes)
{
   static const char DIGITS[] = "0123456789abcdef";
   std::string hex;
   // The loop variable must be unsigned: where char is signed, a byte such as 0x82 would be
   // negative and index before the table.
   for (unsigned char byte : bytes)
   {
      hex += DIGITS[byte >> 4];
      hex += DIGITS[byte & 15];
   }
   return hex;
}

struct Normalized
{
   bool accepted;
   std::wstring text;
};

Normalized Normalize(CertificateMappingMethod method, const wchar_t *data)
{
   // The starting text shows whether the call wrote a result. If accepted data left it alone,
   // "unchanged" would come back and fail the comparison, even where the expected text is empty.
   String text(L"unchanged");
   bool accepted = NormalizeCertificateMappingData(method, data, &text);
   return {accepted, text.cstr()};
}

TEST(CertificateMappingDataTest, TextMethods)
{
   struct Case
   {
      const char *name;
      CertificateMappingMethod method;
      std::wstring data;
      bool accepted;
      std::wstring stored;
   };
   // The two length rows at 500 and 501 fix the limit from both sides. Blank data is accepted and
   // stored as empty, which differs from being refused.
   const Case cases[] = {
       {"trimmed", MAP_CERTIFICATE_BY_SUBJECT, L"  O=X,CN=y \t", true, L"O=X,CN=y"},
       {"blank is no data", MAP_CERTIFICATE_BY_CN, L"   ", true, L""},
       {"500 characters", MAP_CERTIFICATE_BY_SUBJECT, std::wstring(500, L'x'), true, std::wstring(500, L'x')},
       {"501 characters", MAP_CERTIFICATE_BY_SUBJECT, std::wstring(501, L'x'), false, L""},
       {"501 characters of a template id", MAP_CERTIFICATE_BY_TEMPLATE_ID, std::wstring(501, L'1'), false, L""},
       {"letter case kept", MAP_CERTIFICATE_BY_TEMPLATE_ID, L"Tmpl.A", true, L"Tmpl.A"},
   };
   for (const Case &c : cases)
   {
      Normalized result = Normalize(c.method, c.data.c_str());
      EXPECT_EQ(result.accepted, c.accepted) << c.name;
      // After a refusal the text is not compared, so the empty stored value in those rows is only
      // a filler.
      if (c.accepted)
         EXPECT_EQ(result.text, c.stored) << c.name;
   }
   // A null pointer counts as no data, just as blanks do: it is accepted and leaves an empty text.
   Normalized none = Normalize(MAP_CERTIFICATE_BY_PUBKEY, nullptr);
   EXPECT_TRUE(none.accepted);
   EXPECT_EQ(none.text, L"");
}

TEST(CertificateMappingDataTest, PublicKeyForms)
{
   OpenSSLFolder f;
   ASSERT_TRUE(f.run("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=k -keyout k.key -out k.crt"));
   ASSERT_TRUE(f.run("pkey -in k.key -pubout -out k.pub"));
   // This writes the bare RSA key without the algorithm identifier that k.der carries. Its own
   // digest would differ, so the expected fingerprint comes out only if the bare key is first
   // wrapped into the general public key form.
   ASSERT_TRUE(f.run("rsa -in k.key -RSAPublicKey_out -out k.rsapub"));
   ASSERT_TRUE(f.run("pkey -in k.key -pubout -outform DER -out k.der"));
   ASSERT_TRUE(f.run("rsa -in k.key -RSAPublicKey_out -outform DER -out k.rsader"));
   // With -r the digest comes first on the line and the file name after it, so the first 64
   // characters are the 32 bytes of SHA-256 in hexadecimal.
   ASSERT_TRUE(f.run("dgst -sha256 -r -out k.fp k.der"));
   std::string lower = f.read("k.fp").substr(0, 64);
   std::wstring fingerprint;
   // The stored form is upper case, while openssl prints lower case.
   for (char ch : lower)
      fingerprint += static_cast<wchar_t>(towupper(ch));
   std::string colons;
   // Gives "ab: cd: ..." with no separator after the last pair: at i = 62 the test 64 < 64 fails.
   for (size_t i = 0; i < lower.size(); i += 2)
      colons += lower.substr(i, 2) + ((i + 2 < lower.size()) ? ": " : "");

   struct Case
   {
      const char *name;
      std::string data;
      bool accepted;
   };
   // Each refused row breaks one rule. "zz" replaces two digits, so the length stays 64 and only
   // the characters are wrong, and "00112233" is proper hexadecimal that decodes to four bytes
   // which form no key.
   const Case cases[] = {
       {"PEM public key", f.read("k.pub"), true},
       {"PEM RSA public key", f.read("k.rsapub"), true},
       {"PEM certificate", "pasted:\n" + f.read("k.crt"), true},
       {"hexadecimal DER key", Hex(f.read("k.der")), true},
       {"hexadecimal bare RSA key", Hex(f.read("k.rsader")), true},
       {"fingerprint with colons and blanks", colons, true},
       {"63 digits", lower.substr(0, 63), false},
       {"odd digits of a key", Hex(f.read("k.der")) + "0", false},
       {"not hexadecimal", "zz" + lower.substr(2), false},
       {"PEM private key", f.read("k.key"), false},
       {"PEM without end", "-----BEGIN PUBLIC KEY-----\nMIIB", false},
       {"PEM with bad Base64", "-----BEGIN PUBLIC KEY-----\n!!!!\n-----END PUBLIC KEY-----\n", false},
       {"hexadecimal bytes that are no key", "00112233", false},
   };
   for (const Case &c : cases)
   {
      // The temporary wide string lives until the end of the whole statement, so the pointer stays
      // valid during the call.
      Normalized result = Normalize(MAP_CERTIFICATE_BY_PUBKEY, Wide(c.data).c_str());
      EXPECT_EQ(result.accepted, c.accepted) << c.name;
      if (c.accepted)
         EXPECT_EQ(result.text, fingerprint) << c.name;
   }
}
}
