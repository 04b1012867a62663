// Base64 through libcrypto's block coder, with the strict checks of alphabet and padding first.
#include "ovbase64.h"
#include "ovlibcrypto.h"
#include <cstring>
#include <limits>

static const char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool Base64Decode(const char *text, std::vector<uint8_t> *bytes)
{
   bytes->clear();
   size_t length = strlen(text);
   if (length % 4 != 0 || length > static_cast<size_t>(std::numeric_limits<int>::max()))
      return false;
   size_t padding = (length > 0 && text[length - 1] == '=') ? ((text[length - 2] == '=') ? 2 : 1) : 0;
   if (strspn(text, s_alphabet) != length - padding)
      return false;
   bytes->resize(length / 4 * 3);
   if (LibCrypto().EVP_DecodeBlock(bytes->data(), reinterpret_cast<const unsigned char *>(text), static_cast<int>(length)) < 0)
   {
      bytes->clear();
      return false;
   }
   bytes->resize(bytes->size() - padding);
   return true;
}

char *Base64Encode(const BYTE *data, size_t size)
{
   char *text = static_cast<char *>(MemAlloc(4 * ((size + 2) / 3) + 1));
   LibCrypto().EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text), data, static_cast<int>(size));
   return text;
}
