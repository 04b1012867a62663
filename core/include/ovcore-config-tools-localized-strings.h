// Translations of the user-visible texts of configuration entities, one per
// field and language, kept in table localized_strings under an entity class
// (object tools use "object_tool") and the entity's id. A language is kept
// with "-" for "_", so pt_BR and pt-BR name one entry; a lookup falls back
// from a regional language (pt-BR) to its base language (pt), and a missing
// or empty translation to the caller's default.
//
// Thread-safety: a set belongs to one thread at a time; the database
// functions run on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class OVCPMessage;
struct db_handle_t;

#define MAX_LOCALIZED_FIELD_TAG 31
#define MAX_LOCALIZED_LANGUAGE 7

class LocalizedStringSet
{
 public:
   // Nothing for a null or empty tag or language; a null text is kept empty.
   void set(const wchar_t *tag, const wchar_t *language, const wchar_t *text);
   void remove(const wchar_t *tag, const wchar_t *language);
   // The text for the language, then for its base language, else the default
   // (the same pointer); an empty translation counts as none.
   const wchar_t *resolve(const wchar_t *tag, const wchar_t *language, const wchar_t *defaultText) const;
   // countFieldId: the number of entries; entry i at baseFieldId + 3i (tag,
   // language, text).
   void fillMessage(OVCPMessage *msg, uint32_t countFieldId, uint32_t baseFieldId) const;
   void loadFromMessage(const OVCPMessage &msg, uint32_t countFieldId, uint32_t baseFieldId);
   void forEach(const std::function<void(const wchar_t *tag, const wchar_t *language, const wchar_t *text)> &callback) const;
   bool isEmpty() const { return m_texts.empty(); }
   size_t size() const { return m_texts.size(); }
   void clear() { m_texts.clear(); }

 private:
   const wchar_t *find(const wchar_t *tag, const std::wstring &language) const;

   // Key: tag, U+001F, language.
   std::map<std::wstring, std::wstring> m_texts;
};

// Adds the entity's translations to the set; false when they cannot be read.
bool LoadLocalizedStrings(const wchar_t *entityClass, uint32_t entityId, LocalizedStringSet *set);
bool LoadLocalizedStrings(db_handle_t *hdb, const wchar_t *entityClass, uint32_t entityId, LocalizedStringSet *set);
// The translations of every entity of the class, by entity id.
bool LoadLocalizedStringsForClass(const wchar_t *entityClass, std::map<uint32_t, LocalizedStringSet> *sets);
// Replaces the entity's translations with the set, all or nothing: a
// failure halfway keeps the set stored before. With a connection the work
// joins its transaction when one is open.
bool SaveLocalizedStrings(const wchar_t *entityClass, uint32_t entityId, const LocalizedStringSet &set);
bool SaveLocalizedStrings(db_handle_t *hdb, const wchar_t *entityClass, uint32_t entityId, const LocalizedStringSet &set);
bool DeleteLocalizedStrings(const wchar_t *entityClass, uint32_t entityId);
bool DeleteLocalizedStrings(db_handle_t *hdb, const wchar_t *entityClass, uint32_t entityId);
