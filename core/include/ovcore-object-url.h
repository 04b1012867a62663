// A URL attached to an object, with its identifier and description (both
// texts UTF-8, as stored and sent). The message, database and JSON forms
// come with the object's persistence and messages.
//
// A value; the owning object guards it.
#pragma once

#include <cstdint>
#include <string>

class ObjectUrl
{
 public:
   ObjectUrl(uint32_t id, const char *url, const char *description)
       : m_id(id), m_url((url != nullptr) ? url : ""), m_description((description != nullptr) ? description : "")
   {
   }

   uint32_t getId() const { return m_id; }
   const std::string &getUrl() const { return m_url; }
   const std::string &getDescription() const { return m_description; }

 private:
   uint32_t m_id;
   std::string m_url;
   std::string m_description;
};
