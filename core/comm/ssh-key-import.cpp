// The structural check of imported OpenSSH private keys: armor, Base64 body
// and the unencrypted openssh-key-v1 container with exactly one key whose
// private half matches its public half. Anything the check does not know is
// refused, so a stored key is always one the agents can use as it stands.
#include "ovcore-comm-ssh-keys.h"

#include <ovbase64.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <cstring>
#include <string>
#include <vector>

#define SSH_KEYS_DEBUG_TAG L"ssh.keys"

static const size_t MAX_PRIVATE_KEY_TEXT = 16384;
static const char OPENSSH_BEGIN[] = "-----BEGIN OPENSSH PRIVATE KEY-----";
static const char OPENSSH_END[] = "-----END OPENSSH PRIVATE KEY-----";
static const char OPENSSH_MAGIC[] = "openssh-key-v1";

namespace
{
enum class SshKeyFamily
{
   RSA,
   ED25519,
   ECDSA
};

struct SshKeyType
{
   const char *name;
   SshKeyFamily family;
   const char *curve;
   size_t pointLength;
};

const SshKeyType KEY_TYPES[] = {
    {"ssh-rsa", SshKeyFamily::RSA, nullptr, 0},
    {"ssh-ed25519", SshKeyFamily::ED25519, nullptr, 0},
    {"ecdsa-sha2-nistp256", SshKeyFamily::ECDSA, "nistp256", 65},
    {"ecdsa-sha2-nistp384", SshKeyFamily::ECDSA, "nistp384", 97},
    {"ecdsa-sha2-nistp521", SshKeyFamily::ECDSA, "nistp521", 133},
};

using Bytes = std::vector<uint8_t>;

// Reads the big-endian integers and length-prefixed strings of the format.
class SshReader
{
   const uint8_t *m_data;
   size_t m_size;
   size_t m_offset = 0;

 public:
   SshReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
   explicit SshReader(const Bytes &data) : SshReader(data.data(), data.size()) {}

   size_t remaining() const { return m_size - m_offset; }
   const uint8_t *position() const { return m_data + m_offset; }

   bool readUInt32(uint32_t *value)
   {
      if (remaining() < 4)
         return false;
      const uint8_t *p = position();
      *value = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
      m_offset += 4;
      return true;
   }
   bool readString(Bytes *value)
   {
      uint32_t length;
      if (!readUInt32(&length) || (length > remaining()))
         return false;
      value->assign(position(), position() + length);
      m_offset += length;
      return true;
   }
   bool readText(std::string *value)
   {
      Bytes bytes;
      if (!readString(&bytes))
         return false;
      value->assign(bytes.begin(), bytes.end());
      return true;
   }
   // Not empty, not negative, and without a leading zero byte it does not need.
   bool readMpint(Bytes *value)
   {
      if (!readString(value) || value->empty() || ((*value)[0] & 0x80))
         return false;
      return ((*value)[0] != 0) || ((value->size() > 1) && ((*value)[1] & 0x80));
   }
};

struct PublicKey
{
   const SshKeyType *type = nullptr;
   Bytes first;  // RSA e, Ed25519 key, ECDSA point
   Bytes second; // RSA n
};
} // namespace

static bool Reject(const char *reason)
{
   ovlog_debug_tag(SSH_KEYS_DEBUG_TAG, 4, L"Private key rejected: %hs", reason);
   return false;
}

static const SshKeyType *FindKeyType(const std::string &name)
{
   for (const SshKeyType &type : KEY_TYPES)
      if (name == type.name)
         return &type;
   return nullptr;
}

static std::string NormaliseKeyText(const char *text)
{
   std::string s(text);
   const char *blanks = " \t\r\n";
   size_t first = s.find_first_not_of(blanks);
   if (first == std::string::npos)
      return std::string();
   s = s.substr(first, s.find_last_not_of(blanks) - first + 1);
   std::string result;
   result.reserve(s.size());
   for (size_t i = 0; i < s.size(); i++)
      if (!((s[i] == '\r') && (i + 1 < s.size()) && (s[i + 1] == '\n')))
         result += s[i];
   return result;
}

static bool IsBase64Character(char c)
{
   return isalnum(static_cast<unsigned char>(c)) || (c == '+') || (c == '/') || (c == '=');
}

// The Base64 body between the armor lines; the reason is set on failure.
static bool ReadArmoredBody(const std::string &text, std::string *body, const char **reason)
{
   *reason = "invalid OpenSSH private key armor or body";
   size_t beginLength = strlen(OPENSSH_BEGIN);
   size_t firstBreak = text.find('\n');
   size_t lastBreak = text.rfind('\n');
   if ((firstBreak != beginLength) || text.compare(0, beginLength, OPENSSH_BEGIN) != 0 || (lastBreak == firstBreak) ||
       (text.compare(lastBreak + 1, std::string::npos, OPENSSH_END) != 0))
      return false;
   size_t start = firstBreak + 1;
   while (start <= lastBreak)
   {
      size_t end = text.find('\n', start);
      if (end == start)
         return false;
      for (size_t i = start; i < end; i++)
      {
         if (!IsBase64Character(text[i]))
            return false;
         *body += text[i];
      }
      start = end + 1;
   }
   *reason = "invalid base64 encoding";
   size_t padding = body->size() - std::min(body->size(), body->find_last_not_of('=') + 1);
   size_t firstPad = body->find('=');
   return (body->size() % 4 == 0) && (padding <= 2) && ((firstPad == std::string::npos) || (firstPad == body->size() - padding));
}

static bool ReadNoneField(SshReader &reader)
{
   std::string value;
   return (reader.remaining() >= 4) && reader.readText(&value) && (value == "none");
}

static bool ReadPublicKeyBlob(const Bytes &blob, PublicKey *key)
{
   SshReader reader(blob);
   std::string typeName;
   if (!reader.readText(&typeName))
      return Reject("malformed public key blob");
   key->type = FindKeyType(typeName);
   if (key->type == nullptr)
      return Reject("unsupported key type");
   switch (key->type->family)
   {
   case SshKeyFamily::RSA:
      if (!reader.readMpint(&key->first) || !reader.readMpint(&key->second))
         return Reject("invalid RSA public key");
      break;
   case SshKeyFamily::ED25519:
      if (!reader.readString(&key->first) || (key->first.size() != 32))
         return Reject("invalid Ed25519 public key");
      break;
   case SshKeyFamily::ECDSA:
   {
      std::string curve;
      if (!reader.readText(&curve) || (curve != key->type->curve))
         return Reject("ECDSA curve does not match key type");
      if (!reader.readString(&key->first) || (key->first.size() != key->type->pointLength) || (key->first[0] != 4))
         return Reject("invalid ECDSA public point");
      break;
   }
   }
   if (reader.remaining() != 0)
      return Reject("extra data after public key");
   return true;
}

static bool ReadPrivateKeyFields(SshReader &reader, const PublicKey &key)
{
   switch (key.type->family)
   {
   case SshKeyFamily::RSA:
   {
      Bytes n, e, other;
      if (!reader.readMpint(&n) || !reader.readMpint(&e))
         return Reject("invalid RSA private key");
      for (int i = 0; i < 4; i++)
         if (!reader.readMpint(&other))
            return Reject("invalid RSA private key");
      if ((n != key.second) || (e != key.first))
         return Reject("RSA private key does not match public key");
      return true;
   }
   case SshKeyFamily::ED25519:
   {
      Bytes publicPart, privatePart;
      if (!reader.readString(&publicPart) || (publicPart.size() != 32) || !reader.readString(&privatePart) || (privatePart.size() != 64))
         return Reject("invalid Ed25519 private key");
      if ((publicPart != key.first) || !std::equal(publicPart.begin(), publicPart.end(), privatePart.begin() + 32))
         return Reject("Ed25519 private key does not match public key");
      return true;
   }
   case SshKeyFamily::ECDSA:
   {
      std::string curve;
      Bytes point, scalar;
      if (!reader.readText(&curve) || (curve != key.type->curve))
         return Reject("ECDSA curve does not match key type");
      if (!reader.readString(&point) || (point != key.first))
         return Reject("ECDSA private key does not match public key");
      if (!reader.readMpint(&scalar))
         return Reject("invalid ECDSA private scalar");
      return true;
   }
   }
   return false;
}

static bool ReadPrivateSection(const Bytes &section, const PublicKey &key)
{
   if (section.size() % 8 != 0)
      return Reject("private section is not aligned to cipher block size");
   SshReader reader(section);
   uint32_t check1, check2;
   if (!reader.readUInt32(&check1) || !reader.readUInt32(&check2) || (check1 != check2))
      return Reject("check integers do not match");
   std::string typeName;
   if (!reader.readText(&typeName) || (typeName != key.type->name))
      return Reject("private key type does not match public key type");
   if (!ReadPrivateKeyFields(reader, key))
      return false;
   Bytes comment;
   if (!reader.readString(&comment))
      return Reject("missing key comment");
   const uint8_t *padding = reader.position();
   for (size_t i = 0; i < reader.remaining(); i++)
      if (padding[i] != static_cast<uint8_t>(i + 1))
         return Reject("invalid padding");
   return true;
}

static bool ReadContainer(const Bytes &data, Bytes *publicBlob)
{
   size_t magicSize = sizeof(OPENSSH_MAGIC); // with its NUL byte
   if ((data.size() < 15) || (memcmp(data.data(), OPENSSH_MAGIC, magicSize) != 0))
      return Reject("not an OpenSSH private key");
   SshReader reader(data.data() + magicSize, data.size() - magicSize);
   if (!ReadNoneField(reader) || !ReadNoneField(reader))
      return Reject("key is encrypted");
   Bytes kdfOptions;
   if (!reader.readString(&kdfOptions) || !kdfOptions.empty())
      return Reject("unexpected KDF options");
   uint32_t keyCount;
   if (!reader.readUInt32(&keyCount) || (keyCount != 1))
      return Reject("container must hold exactly one key");
   if (!reader.readString(publicBlob))
      return Reject("missing public key blob");
   PublicKey key;
   if (!ReadPublicKeyBlob(*publicBlob, &key))
      return false;
   Bytes section;
   if (!reader.readString(&section))
      return Reject("missing private section");
   if (!ReadPrivateSection(section, key))
      return false;
   if (reader.remaining() != 0)
      return Reject("extra data after private section");
   return true;
}

std::string SshPublicKeyLine(const char *typeName, const uint8_t *blob, size_t size, const wchar_t *name)
{
   char *encoded = Base64Encode(blob, size);
   char utf8Name[1020];
   wchar_to_utf8(name, -1, utf8Name, sizeof(utf8Name));
   std::string line = std::string(typeName) + " " + encoded + " " + utf8Name;
   MemFree(encoded);
   return line;
}

bool ParseOpenSshPrivateKey(const char *text, const wchar_t *name, std::string *normalised, std::string *publicKey)
{
   if (strlen(text) > MAX_PRIVATE_KEY_TEXT)
      return Reject("key text is too long");
   std::string keyText = NormaliseKeyText(text);
   std::string body;
   const char *reason;
   if (!ReadArmoredBody(keyText, &body, &reason))
      return Reject(reason);
   Bytes data;
   if (!Base64Decode(body.c_str(), &data) || data.empty())
      return Reject("invalid base64 encoding");
   Bytes blob;
   if (!ReadContainer(data, &blob))
      return false;
   std::string typeName;
   SshReader(blob).readText(&typeName);
   *normalised = keyText;
   *publicKey = SshPublicKeyLine(typeName.c_str(), blob.data(), blob.size(), name);
   return true;
}
