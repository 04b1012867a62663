// Pseudonyms of anonymised data exports and the file that maps them back.
#include "ovcore-dc-services-export-pseudonyms.h"

#include "ovcore-kernel-metadata.h"
#include "ovcore-kernel-stored-secrets.h"
#include "ovcore-objects-netobj.h"

#include <ovmutex.h>
#include <ovrandom.h>
#include <ovsignature.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

// Replaces metric, object and event ids with pseudonyms when anonymising is enabled, and gathers
// CSV text that maps metrics and objects back to their names. getMetricId and getObjectLabel add a
// mapping line the first time they meet an item and answer from a cache afterwards. Metric and
// event pseudonyms depend on the key and the id alone, so they repeat between exports made with
// one key; object labels are counted within one pseudonymizer and depend on the order of calls.
#define PSEUDONYM_KEY_NAME L"DataExport.PseudonymKey"

namespace
{
constexpr size_t KEY_SIZE = 32;

std::string UTF8(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString((text != nullptr) ? text : L"");
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

std::string UuidText(const uint8_t *bytes)
{
   return UTF8(uuid(bytes).toString().cstr());
}

// Guards s_key and s_keyLoaded, and keeps two first callers from each generating a key.
Mutex s_keyLock;
bool s_keyLoaded = false;
uint8_t s_key[KEY_SIZE];

bool ReadStoredKey(uint8_t *key)
{
   wchar_t stored[256];
   if (!MetaDataReadStr(PSEUDONYM_KEY_NAME, stored, 256, L"") || (stored[0] == 0))
      return false;
   String hex = DecryptStoredSecret(PSEUDONYM_KEY_NAME, stored);
   // The key counts as read only if the decrypted text is 64 hex digits that decode to 32 bytes.
   return (hex.length() == KEY_SIZE * 2) && (StrToBinW(hex.cstr(), key, KEY_SIZE) == KEY_SIZE);
}

bool StoreNewKey(uint8_t *key)
{
   GenerateRandomBytes(key, KEY_SIZE);
   wchar_t hex[KEY_SIZE * 2 + 1];
   BinToStrW(key, KEY_SIZE, hex);
   String stored;
   // Success requires the key to be stored: pseudonyms made with an unsaved key could not be
   // repeated after a restart.
   return EncryptStoredSecret(PSEUDONYM_KEY_NAME, hex, &stored) && MetaDataWriteStr(PSEUDONYM_KEY_NAME, stored.cstr());
}
} // namespace

bool DataExportSigningKey(uint8_t *key)
{
   LockGuard guard(s_keyLock);
   // If the key can be neither read nor stored, the flag stays false, the caller's buffer is left
   // untouched and the next call tries again.
   if (!s_keyLoaded)
      s_keyLoaded = ReadStoredKey(s_key) || StoreNewKey(s_key);
   if (s_keyLoaded)
      memcpy(key, s_key, KEY_SIZE);
   return s_keyLoaded;
}

// Quotes inside a quoted value are doubled, so a"b is written as "a""b"; a value without special
// characters is appended as it is.
void AppendCsvField(std::string &line, const std::string &value)
{
   if (value.find_first_of(",\"\r\n") == std::string::npos)
   {
      line += value;
      return;
   }
   line += '"';
   for (char c : value)
   {
      if (c == '"')
         line += '"';
      line += c;
   }
   line += '"';
}

ExportPseudonymizer::ExportPseudonymizer(bool enabled, const uint8_t *key) : m_enabled(enabled)
{
   // A disabled pseudonymizer neither reads key nor sets m_key, so the methods below test
   // m_enabled before they sign anything.
   if (!enabled)
      return;
   memcpy(m_key, key, KEY_SIZE);
   m_mappingText = "pseudonym,type,id,name\n";
}

void ExportPseudonymizer::addMappingLine(const std::string &pseudonym, const char *type, const std::string &id, const std::string &name)
{
   AppendCsvField(m_mappingText, pseudonym);
   m_mappingText.append(",").append(type).append(",");
   AppendCsvField(m_mappingText, id);
   m_mappingText += ',';
   AppendCsvField(m_mappingText, name);
   m_mappingText += '\n';
}

std::string ExportPseudonymizer::getMetricId(uint32_t dciId, const uuid &guid, const wchar_t *description)
{
   std::string guidText = UTF8(guid.toString().cstr());
   if (!m_enabled)
      return guidText;
   auto known = m_metricIds.find(dciId);
   if (known != m_metricIds.end())
      return known->second;
   uint8_t signature[MESSAGE_SIGNATURE_SIZE];
   // The 16 GUID bytes are signed and the start of the signature is printed as a UUID, so the
   // pseudonym keeps the form of a real GUID.
   SignMessage(guid.getValue(), 16, m_key, KEY_SIZE, signature);
   std::string pseudonym = UuidText(signature);
   m_metricIds[dciId] = pseudonym;
   addMappingLine(pseudonym, "metric", guidText, UTF8(description));
   return pseudonym;
}

std::string ExportPseudonymizer::getObjectLabel(const NetObj &object)
{
   if (!m_enabled)
      return UTF8(object.getName());
   auto known = m_objectLabels.find(object.getId());
   if (known != m_objectLabels.end())
      return known->second;
   std::string className = UTF8(object.getObjectClassNameW());
   for (char &c : className)
      c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
   // A class seen for the first time starts from zero, so its first object gets number 1, as in
   // "node-1" for a class called Node.
   int32_t number = ++m_classCounters[object.getObjectClass()];
   std::string pseudonym = (className + "-" + std::to_string(number)).substr(0, 127);
   m_objectLabels[object.getId()] = pseudonym;
   addMappingLine(pseudonym, "object", std::to_string(object.getId()), UTF8(object.getName()));
   return pseudonym;
}

std::string ExportPseudonymizer::getEventIdText(uint64_t eventId) const
{
   if (!m_enabled)
      return std::to_string(eventId);
   // The id is laid out high byte first, whatever the host's byte order, so that the signature is
   // the same everywhere: 258 ends in the bytes 1, 2.
   uint8_t bytes[8];
   for (int i = 0; i < 8; i++)
      bytes[i] = static_cast<uint8_t>(eventId >> (56 - 8 * i));
   uint8_t signature[MESSAGE_SIGNATURE_SIZE];
   SignMessage(bytes, sizeof(bytes), m_key, KEY_SIZE, signature);
   // Eight signature bytes make 16 hex digits, plus the terminator.
   char text[17];
   return BinToStrExAL(signature, 8, text, 0);
}

bool WriteMappingFile(const wchar_t *path, const std::string &text)
{
   char *utf8 = UTF8StringFromWideString(path);
   // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
   int fd = open(utf8, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
   MemFree(utf8);
   if (fd == -1)
      return false;
   // The mode given to open applies just to a file it creates, so fchmod narrows one that already
   // existed before any text goes in. A short write counts as failure.
   bool written = (fchmod(fd, 0600) == 0) && (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
   // close stands first so that the descriptor is released even when writing failed.
   return (close(fd) == 0) && written;
}
