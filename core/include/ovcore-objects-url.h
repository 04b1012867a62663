// A URL attached to an object, with its identifier and description (both
// texts UTF-8, as stored and sent). Besides explicit values it is made from
// a client message (identifier, URL and description in three fields from a
// base identifier on) or from a row of "SELECT url_id,url,description FROM
// object_urls WHERE object_id=?", and it writes itself back into a message
// or a JSON document.
//
// A value; the owning object guards it.
#pragma once

#include <cstdint>
#include <string>

class OVCPMessage;
struct db_result_t;
typedef struct json_t json_t;

class ObjectUrl
{
 public:
   ObjectUrl(uint32_t id, const char *url, const char *description)
       : m_id(id), m_url((url != nullptr) ? url : ""), m_description((description != nullptr) ? description : "")
   {
   }
   ObjectUrl(const OVCPMessage &msg, uint32_t baseId);
   ObjectUrl(db_result_t *result, int row);

   uint32_t getId() const { return m_id; }
   const std::string &getUrl() const { return m_url; }
   const std::string &getDescription() const { return m_description; }

   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // {"id", "url", "description"}, new for the caller.
   json_t *toJson() const;

 private:
   uint32_t m_id;
   std::string m_url;
   std::string m_description;
};
