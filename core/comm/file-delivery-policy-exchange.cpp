// A file delivery policy's bodies in configuration exports and imports:
// Base64, zlib-compressed when that is smaller, with the MD5 of the
// uncompressed body. An import accepts a body exactly at
// "AgentPolicy.MaxFileSize"; an export refuses it.
#include "ovcore-comm-file-delivery-policy.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-import.h"

#include <ovbase64.h>
#include <ovconfig.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Export turns a policy's store files into JSON records, and import turns such records, from XML
// configuration or JSON, back into store files. Both import overloads read their own format's
// fields and pass them to ImportFileData, which checks name, reference and hash before DecodeBody
// rebuilds the body and StoreBody writes it. The GUID list taken from the policy content is shared
// across one import: a matched record uses up one entry, so what is left at the end is reported as
// missing. A bad record or an unreadable file costs a warning, and the rest still go through.
static const wchar_t *const IMPORT_LABEL = L"ImportFileData()";

// The caller's buffer must hold the 16 bytes of an MD5 digest; the length EVP_Digest reports is
// not used.
static void ComputeMD5(const void *data, size_t size, uint8_t *hash)
{
   unsigned int hashSize = 0;
   EVP_Digest(data, size, hash, &hashSize, EVP_md5(), nullptr);
}

// Callers read this once before their loop, so one import or export holds all its files to the
// same limit.
static uint64_t MaxPolicyFileSize()
{
   return ConfigReadUInt64(L"AgentPolicy.MaxFileSize", DEFAULT_POLICY_MAX_FILE_SIZE);
}

// The POSIX calls take narrow paths. The converted buffer is copied into the string before it is
// freed, so the caller has nothing to release.
static std::string NarrowPath(const String &path)
{
   char *utf8 = UTF8StringFromWideString(path.cstr());
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// The body of "FileDelivery-<GUID>" after the checks; false with a warning.
static bool DecodeBody(const wchar_t *name, const char *data, uint64_t size, bool compressed, const uint8_t *hash, uint64_t limit,
                       ImportContext *context, const wchar_t *policyName, std::vector<uint8_t> *body)
{
   // The declared size is tested before any decoding because it sets the size of the decompression
   // buffer below.
   if (size > limit)
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"File %ls is too large (%llu bytes, limit is %llu bytes) while importing policy %ls", name,
                   static_cast<unsigned long long>(size), static_cast<unsigned long long>(limit), policyName);
      return false;
   }
   std::vector<uint8_t> decoded;
   if ((data == nullptr) || !Base64Decode(data, &decoded))
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Cannot decode base64 data for file %ls while importing policy %ls", name, policyName);
      return false;
   }
   if (compressed)
   {
      // uncompress() needs its output capacity in advance, and the declared size serves as that. A
      // stream that inflates to more makes the call fail instead of growing the buffer.
      body->resize(static_cast<size_t>(size));
      uLongf produced = static_cast<uLongf>(size);
      if ((uncompress(body->data(), &produced, decoded.data(), static_cast<uLong>(decoded.size())) != Z_OK))
      {
         context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Cannot decompress file %ls while importing policy %ls", name, policyName);
         return false;
      }
      // After the call, produced holds the real length. A record that declares 100 bytes but
      // inflates to 90 is cut to 90 here and fails the size test below.
      body->resize(produced);
   }
   else
   {
      body->swap(decoded);
   }
   // Equality with the declared size, already tested against the limit, also keeps an uncompressed
   // body within it; nothing has checked that length before.
   if (body->size() != size)
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Size mismatch for file %ls while importing policy %ls", name, policyName);
      return false;
   }
   uint8_t actualHash[16];
   ComputeMD5(body->data(), body->size(), actualHash);
   if (memcmp(actualHash, hash, 16) != 0)
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Hash mismatch for file %ls while importing policy %ls", name, policyName);
      return false;
   }
   return true;
}

// Writes to the same GUID-derived path that export reads, replacing a file already there. Failures
// are only logged, so the import goes on with its next record.
static void StoreBody(const wchar_t *name, const uuid &guid, const std::vector<uint8_t> &body, ImportContext *context, const wchar_t *policyName)
{
   std::string path = NarrowPath(GetPolicyFilePath(guid));
   // The owner-only mode applies when the file is created; an existing file is emptied but keeps
   // its mode.
   int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, S_IRUSR | S_IWUSR);
   if (fd == -1)
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Cannot create file %ls while importing policy %ls (%s)", name, policyName, strerror(errno));
      return;
   }
   // An empty body skips write(), since an empty vector may have a null data pointer. Zero then
   // equals the body size, and an empty file is stored as a success.
   ssize_t written = body.empty() ? 0 : write(fd, body.data(), body.size());
   // Saved before close(), which may overwrite errno, so that the warning gives the reason of the
   // write.
   int writeError = errno;
   close(fd);
   if (written != static_cast<ssize_t>(body.size()))
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Cannot write to file %ls while importing policy %ls (%s)", name, policyName,
                   strerror(writeError));
      // A partial body is removed because validate() tests only that the file exists and would not
      // notice it.
      unlink(path.c_str());
   }
}

// Name, reference and hash are checked before any decoding, so a body the policy does not list is
// neither decoded nor written.
void ImportFileData(const wchar_t *name, const char *data, uint64_t size, bool compressed, const uint8_t *hash, uint64_t limit,
                    std::vector<uuid> *references, ImportContext *context, const wchar_t *policyName)
{
   // 13 is the length of "FileDelivery-", so name + 13 is where the GUID starts. A null name or
   // another prefix gives a null GUID, refused just below.
   uuid guid = ((name != nullptr) && !wcsncmp(name, L"FileDelivery-", 13)) ? uuid::parse(name + 13) : uuid();
   if (guid.isNull())
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Invalid file name \"%ls\" while importing policy %ls", (name != nullptr) ? name : L"",
                   policyName);
      return;
   }
   auto reference = std::find(references->begin(), references->end(), guid);
   if (reference == references->end())
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"File %ls is not referenced by policy %ls", name, policyName);
      return;
   }
   // Erased before the hash and body checks, so a record that fails them gets its own warning and
   // is not also reported as missing. Only one occurrence goes: a GUID listed twice takes two
   // records, which is what the export writes, and a further record counts as unreferenced.
   references->erase(reference);
   if (hash == nullptr)
   {
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"Missing or invalid hash for file %ls while importing policy %ls", name, policyName);
      return;
   }
   std::vector<uint8_t> body;
   if (DecodeBody(name, data, size, compressed, hash, limit, context, policyName, &body))
      StoreBody(name, guid, body, context, policyName);
}

// Keeps duplicates and leaves out files marked pendingDelete, so a record for such a file is
// refused as unreferenced.
static std::vector<uuid> ReferencedFiles(const char *content)
{
   std::vector<uuid> references;
   for (const FileInfo &file : BuildFileList(content, false))
      references.push_back(file.guid);
   return references;
}

// Must run after the last record, when the list holds just the GUIDs that no record has used up.
static void ReportMissingFiles(const std::vector<uuid> &references, ImportContext *context, const wchar_t *policyName)
{
   for (const uuid &guid : references)
   {
      wchar_t guidText[64];
      context->log(IMPORT_LOG_WARNING, IMPORT_LABEL, L"File with GUID %ls missing from policy %ls", guid.toString(guidText), policyName);
   }
}

// Exactly 32 hexadecimal digits.
static bool ParseHexHash(const wchar_t *text, uint8_t *hash)
{
   // The digit test is needed because wcstoul() would also take signs and leading spaces, such as
   // "+f".
   if ((text == nullptr) || (wcslen(text) != 32) || (wcsspn(text, L"0123456789abcdefABCDEF") != 32))
      return false;
   for (int i = 0; i < 16; i++)
   {
      // Takes two digits per byte: for text starting "0fa0", i = 0 reads "0f" as 15 and i = 1
      // reads "a0" as 160.
      wchar_t byte[3] = {text[2 * i], text[2 * i + 1], 0};
      hash[i] = static_cast<uint8_t>(wcstoul(byte, nullptr, 16));
   }
   return true;
}

// 24 characters of Base64 decoding to 16 bytes.
static bool ParseBase64Hash(json_t *value, uint8_t *hash)
{
   std::vector<uint8_t> bytes;
   // Both lengths are tested because 24 Base64 characters can stand for 16, 17 or 18 bytes,
   // depending on the padding. The type test comes first, as json_string_value() gives null for
   // anything but a string.
   if (!json_is_string(value) || (strlen(json_string_value(value)) != 24) || !Base64Decode(json_string_value(value), &bytes) ||
       (bytes.size() != 16))
      return false;
   memcpy(hash, bytes.data(), 16);
   return true;
}

void FileDeliveryPolicy::importAdditionalData(const ConfigEntry *config, ImportContext *context)
{
   char *content = copyContent();
   std::vector<uuid> references = ReferencedFiles(content);
   MemFree(content);
   ConfigEntry *files = config->findEntry(L"files");
   // Without a "files" entry the list is empty, the loop does nothing and every referenced file is
   // reported as missing.
   std::unique_ptr<ObjectArray<ConfigEntry>> entries =
       (files != nullptr) ? files->getSubEntries(L"file*") : std::make_unique<ObjectArray<ConfigEntry>>();
   uint64_t limit = MaxPolicyFileSize();
   for (ConfigEntry *entry : *entries)
   {
      uint8_t hash[16];
      bool hasHash = ParseHexHash(entry->getSubEntryValue(L"hash"), hash);
      char *data = UTF8StringFromWideString(entry->getSubEntryValue(L"data", 0, L""));
      // A hash that did not parse is passed as null, which leaves the warning to ImportFileData,
      // where the file name has been checked.
      ImportFileData(entry->getSubEntryValue(L"name"), data, entry->getSubEntryValueAsUInt64(L"size"),
                     entry->getSubEntryValueAsBoolean(L"compression"), hasHash ? hash : nullptr, limit, &references, context, m_name);
      MemFree(data);
   }
   ReportMissingFiles(references, context, m_name);
}

void FileDeliveryPolicy::importAdditionalData(json_t *data, ImportContext *context)
{
   char *content = copyContent();
   std::vector<uuid> references = ReferencedFiles(content);
   MemFree(content);
   uint64_t limit = MaxPolicyFileSize();
   size_t index;
   json_t *element;
   // Jansson gives size 0 for a missing or non-array "files", so the loop is skipped and all
   // referenced files are reported.
   json_array_foreach(json_object_get(data, "files"), index, element)
   {
      if (!json_is_object(element))
         continue;
      uint8_t hash[16];
      bool hasHash = ParseBase64Hash(json_object_get(element, "hash"), hash);
      json_t *body = json_object_get(element, "data");
      json_t *size = json_object_get(element, "size");
      // The temporary name string lives until the call returns, so its pointer stays valid
      // throughout. A negative size turns into a huge unsigned one, -1 into 18446744073709551615,
      // which any lower limit refuses.
      ImportFileData(json_object_get_text(element, "name").cstr(), json_is_string(body) ? json_string_value(body) : nullptr,
                     static_cast<uint64_t>(json_integer_or(size, 0)),
                     json_boolean_or(json_object_get(element, "compression"), false), hasHash ? hash : nullptr, limit, &references, context,
                     m_name);
   }
   ReportMissingFiles(references, context, m_name);
}

// The body of one store file; false with the problem text.
static bool ReadStoreFile(const uuid &guid, uint64_t limit, std::vector<uint8_t> *body, String *problem)
{
   std::string path = NarrowPath(GetPolicyFilePath(guid));
   int fd = open(path.c_str(), O_RDONLY);
   if (fd == -1)
   {
      *problem = (errno == ENOENT) ? String(L"file is missing from server file store")
                                   : String(L"cannot open file (") + String(strerror(errno)) + L")";
      return false;
   }
   struct stat st;
   bool success = false;
   if (fstat(fd, &st) != 0)
   {
      *problem = String(L"cannot get file size (") + String(strerror(errno)) + L")";
   }
   else if (static_cast<uint64_t>(st.st_size) >= limit)
   {
      wchar_t text[128];
      swprintf(text, 128, L"file is too large (%llu bytes, limit is %llu bytes)", static_cast<unsigned long long>(st.st_size),
               static_cast<unsigned long long>(limit));
      *problem = text;
   }
   else
   {
      // The buffer takes the size fstat() gave, so a read that returns fewer bytes is treated as a
      // failure and no partial body is exported.
      body->resize(static_cast<size_t>(st.st_size));
      ssize_t bytesRead = body->empty() ? 0 : read(fd, body->data(), body->size());
      if (bytesRead < 0)
         *problem = String(L"cannot read file (") + String(strerror(errno)) + L")";
      else if (static_cast<size_t>(bytesRead) < body->size())
         *problem = L"file was truncated while reading";
      else
         success = true;
   }
   // Reached on success and on failure once the file is open; the problem texts are built earlier,
   // while errno still belongs to the failed call.
   close(fd);
   return success;
}

// Returns a new reference that the caller must hand on or release.
static json_t *CreateFileRecord(const uuid &guid, const std::vector<uint8_t> &body)
{
   json_t *record = json_object();
   wchar_t guidText[64];
   json_object_set_new(record, "name", json_string_w((String(L"FileDelivery-") + guid.toString(guidText)).cstr()));
   json_object_set_new(record, "size", json_integer(static_cast<json_int_t>(body.size())));
   // compressBound() is the worst case, so compress2() does not run out of room even when the data
   // grows.
   std::vector<uint8_t> compressed(compressBound(static_cast<uLong>(body.size())));
   uLongf compressedSize = static_cast<uLongf>(compressed.size());
   // Compression has to save at least one byte: a 100-byte body that packs to 100 or more is
   // written as it is.
   bool useCompressed = !body.empty() &&
                        (compress2(compressed.data(), &compressedSize, body.data(), static_cast<uLong>(body.size()), Z_BEST_COMPRESSION) == Z_OK) &&
                        (compressedSize < body.size());
   // The key is left out for a plain body; the import reads its absence as false.
   if (useCompressed)
      json_object_set_new(record, "compression", json_true());
   // The length is compressedSize, not the vector's size, which is the larger worst case.
   char *data = useCompressed ? Base64Encode(compressed.data(), compressedSize) : Base64Encode(body.data(), body.size());
   json_object_set_new(record, "data", json_string(data));
   MemFree(data);
   uint8_t hash[16];
   ComputeMD5(body.data(), body.size(), hash);
   char *hashText = Base64Encode(hash, sizeof(hash));
   json_object_set_new(record, "hash", json_string(hashText));
   MemFree(hashText);
   return record;
}

// problems may be null; the same lines then go only to the log.
void FileDeliveryPolicy::exportAdditionalData(json_t *record, StringList *problems) const
{
   char *content = copyContent();
   std::vector<FileInfo> files = BuildFileList(content, false);
   MemFree(content);
   uint64_t limit = MaxPolicyFileSize();
   json_t *fileRecords = json_array();
   for (const FileInfo &file : files)
   {
      std::vector<uint8_t> body;
      String problem;
      if (ReadStoreFile(file.guid, limit, &body, &problem))
      {
         json_array_append_new(fileRecords, CreateFileRecord(file.guid, body));
         continue;
      }
      wchar_t line[1024];
      swprintf(line, 1024, L"File \"%ls\" in policy \"%ls\" of template \"%ls\" [%u]: %ls", file.path.cstr(), m_name,
               getOwnerName(L"Unknown").cstr(), m_ownerId, problem.cstr());
      ovlog_write_tag(OVLOG_WARNING, AGENT_POLICY_DEBUG_TAG, L"Configuration export: %ls", line);
      if (problems != nullptr)
         problems->add(line);
   }
   // The record takes over the array's reference when it is set; an empty array is never attached
   // and has to be released here.
   if (json_array_size(fileRecords) > 0)
      json_object_set_new(record, "files", fileRecords);
   else
      json_decref(fileRecords);
}
