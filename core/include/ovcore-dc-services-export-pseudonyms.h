// The labels a data export writes for items, objects and events: the real
// ones, or pseudonyms when the request asks for anonymised data, with the
// mapping from each pseudonym back to what it stands for.
//
// Item and event pseudonyms are keyed digests (HMAC-SHA256) under a random
// 32-byte secret that each server makes once and keeps, encrypted, in its
// metadata: exports of one server stay joinable, while the printed server
// id no longer lets anyone reverse a pseudonym by hashing guessed GUIDs or
// event ids. The secret never leaves the server. Object pseudonyms are
// numbered per export and class: node-1, node-2, accesspoint-1.
//
// Thread-safety: a pseudonymiser belongs to one export task; the secret is
// made under a lock of its own.
#pragma once

#include <ovuuid.h>

#include <cstdint>
#include <map>
#include <string>

class NetObj;

class ExportPseudonymizer
{
 public:
   // key: the 32-byte secret (DataExportSigningKey); not read when disabled.
   ExportPseudonymizer(bool enabled, const uint8_t *key);

   // The item's GUID as UUID text, or its pseudonym, also a UUID text.
   std::string getMetricId(uint32_t dciId, const uuid &guid, const wchar_t *description);
   // The object's name (UTF-8), or "<class>-<n>".
   std::string getObjectLabel(const NetObj &object);
   // The id in decimal, or 16 lower-case hexadecimal digits.
   std::string getEventIdText(uint64_t eventId) const;

   // "pseudonym,type,id,name" and one line per pseudonym in the order they
   // were made; empty when disabled.
   const std::string &getMappingText() const { return m_mappingText; }

 private:
   void addMappingLine(const std::string &pseudonym, const char *type, const std::string &id, const std::string &name);

   bool m_enabled;
   uint8_t m_key[32] = {};
   std::map<uint32_t, std::string> m_objectLabels;
   std::map<int32_t, int32_t> m_classCounters;
   std::map<uint32_t, std::string> m_metricIds;
   std::string m_mappingText;
};

// The server's pseudonym secret (32 bytes), made and stored at the first
// call; false when it can be neither read nor stored, so that no export
// uses a secret that a later export would not share.
bool DataExportSigningKey(uint8_t *key);

// Writes the text into a new or truncated file of mode 0600; true only when
// all of it was written and the file closed.
bool WriteMappingFile(const wchar_t *path, const std::string &text);

// A CSV field as every export file writes it: quoted, with inner quotes
// doubled, when it holds a comma, a quote or a line break.
void AppendCsvField(std::string &line, const std::string &value);
