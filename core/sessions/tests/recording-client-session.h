// A client session without a socket for the tests of its requests: every
// message it would send is kept (copied), as are its audit records, and it
// can be given an encryption context as the key exchange would.
#pragma once

#include <ovcore-security-ldap.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <jansson.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct RecordedAuditRecord
{
   std::wstring text;
   bool success;
   bool hasValues;
   std::string oldValue; // JSON text; empty when there was none
   std::string newValue;
};

class RecordingClientSession : public ClientSession
{
 public:
   explicit RecordingClientSession(uint32_t userId = 0) : m_user(userId) {}
   // Not finalized, so a key exchange's time-out must not reach what is destroyed here.
   ~RecordingClientSession() override { releaseKeyExchangeWatch(); }
   // A session that came from that peer, still without a socket.
   RecordingClientSession(uint32_t userId, const InetAddress &peer) : ClientSession(INVALID_SOCKET, peer), m_user(userId) {}

   uint32_t getUserId() const override { return m_user; }

   bool sendMessage(const OVCPMessage &msg) override
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_sent.push_back(std::make_shared<OVCPMessage>(msg));
      m_changed.notify_all();
      return true;
   }

   // Authenticated, encrypted, or both, as the gates see the session.
   void enterState(bool authenticated, bool encrypted)
   {
      if (authenticated)
         setFlag(CS_FLAG_AUTHENTICATED);
      else
         clearFlag(CS_FLAG_AUTHENTICATED);
      setEncryptionContext(encrypted ? OVCPEncryptionContext::create(OVCP_CIPHER_AES_256_GCM, s_key, sizeof(s_key), false) : nullptr);
   }

   // Its user's rights, as the refresh that follows each change of the user
   // database hands them to the sessions in the registry; false when the
   // registry had no room for it.
   bool takeRightsOfItsUser()
   {
      if (!RegisterClientSession(this))
         return false;
      UpdateAccessRightsOfAllSessions();
      UnregisterClientSession(this);
      return true;
   }

   // Runs the request as the scheduler would: the pending count raised first.
   void dispatch(OVCPMessage *request)
   {
      incPendingRequests();
      processRequest(request);
   }
   void dispatch(uint16_t code, uint32_t requestId = 7) { dispatch(new OVCPMessage(code, requestId)); }

   std::vector<std::shared_ptr<OVCPMessage>> sent() const
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_sent;
   }
   void clearSent()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_sent.clear();
   }
   // The result code of the only message sent, or -1 when not exactly one
   // CMD_REQUEST_COMPLETED was sent.
   int64_t onlyResult() const
   {
      std::lock_guard<std::mutex> lock(m_lock);
      if ((m_sent.size() != 1) || (m_sent[0]->getCode() != CMD_REQUEST_COMPLETED))
         return -1;
      return m_sent[0]->getFieldAsUInt32(VID_RCC);
   }
   // Waits (bounded) until count messages were sent.
   bool waitForSent(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const
   {
      std::unique_lock<std::mutex> lock(m_lock);
      return m_changed.wait_for(lock, limit, [&] { return m_sent.size() >= count; });
   }

   std::vector<RecordedAuditRecord> audit() const
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_audit;
   }

 protected:
   void writeAuditLogV(const wchar_t *, bool success, uint32_t, const wchar_t *format, va_list args) override
   {
      record(success, false, nullptr, nullptr, format, args);
   }
   void writeAuditLogWithValuesV(const wchar_t *, bool success, uint32_t, json_t *oldValue, json_t *newValue, const wchar_t *format,
                                 va_list args) override
   {
      record(success, true, oldValue, newValue, format, args);
   }
   // Text values are kept as they are, in place of the JSON text.
   void writeAuditLogWithTextValuesV(const wchar_t *, bool success, uint32_t, const wchar_t *oldValue, const wchar_t *newValue, char,
                                     const wchar_t *format, va_list args) override
   {
      record(success, true, nullptr, nullptr, format, args);
      std::lock_guard<std::mutex> lock(m_lock);
      m_audit.back().oldValue = Utf8(oldValue);
      m_audit.back().newValue = Utf8(newValue);
   }

 private:
   static inline const uint8_t s_key[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                            17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
   uint32_t m_user;
   mutable std::mutex m_lock;
   mutable std::condition_variable m_changed;
   std::vector<std::shared_ptr<OVCPMessage>> m_sent;
   std::vector<RecordedAuditRecord> m_audit;

   static std::string Utf8(const wchar_t *value)
   {
      if (value == nullptr)
         return "";
      char *text = UTF8StringFromWideString(value);
      std::string result = text;
      MemFree(text);
      return result;
   }

   static std::string JsonText(json_t *value)
   {
      if (value == nullptr)
         return "";
      char *text = json_dumps(value, JSON_ENCODE_ANY);
      std::string result = (text != nullptr) ? text : "";
      free(text);
      return result;
   }

   void record(bool success, bool hasValues, json_t *oldValue, json_t *newValue, const wchar_t *format, va_list args)
   {
      wchar_t text[1024];
      vswprintf(text, 1024, format, args);
      std::lock_guard<std::mutex> lock(m_lock);
      m_audit.push_back({text, success, hasValues, JsonText(oldValue), JsonText(newValue)});
   }
};
