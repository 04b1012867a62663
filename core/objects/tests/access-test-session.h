// A client session of a given user that records what reaches it: objects
// sent with their data and notices of objects that left its view.
#pragma once

#include <ovcore-objects-netobj.h>
#include <ovcore-sessions.h>

#include <mutex>
#include <vector>

class UserSession : public ClientSession
{
 public:
   explicit UserSession(uint32_t userId) : m_userId(userId) { RegisterClientSession(this); }
   ~UserSession() override { UnregisterClientSession(this); }

   uint32_t getUserId() const override { return m_userId; }
   void onObjectChange(const std::shared_ptr<NetObj> &object, bool) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_sent.push_back(object->getId());
   }
   void onObjectAccessLost(uint32_t objectId) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_lost.push_back(objectId);
   }

   std::vector<uint32_t> sent()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_sent;
   }
   std::vector<uint32_t> lost()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_lost;
   }
   void forget()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_sent.clear();
      m_lost.clear();
   }

 private:
   const uint32_t m_userId;
   std::mutex m_mutex;
   std::vector<uint32_t> m_sent;
   std::vector<uint32_t> m_lost;
};
