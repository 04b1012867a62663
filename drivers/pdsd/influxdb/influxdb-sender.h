// The InfluxDB driver's senders: each collects lines as UTF-8 text in one of
// two fixed buffers and hands a whole buffer to InfluxDB in one piece, a
// UDP datagram or an HTTP POST to the write API of version 1 or 2. While one
// buffer is delivered the other fills; a buffer that the server may take
// later is offered again after a pause, one it refuses is dropped.
//
// Thread-safety: enqueue and the counters may be called from any thread;
// only the sender thread delivers, and so owns the handle or socket.
#pragma once

#include <ovpdsd-sender-thread.h>
#include <ovpdsd-sender-timing.h>
#include <ovsocket.h>

#include <atomic>
#include <string>
#include <vector>

class Config;
typedef void CURL;
struct curl_slist;

enum class DeliveryResult
{
   DELIVERED,
   RETRY,   // the text is offered again after the pause
   REJECTED // the server will never take it: dropped and counted
};

class InfluxDBSender
{
 public:
   static constexpr SenderTiming DEFAULT_TIMING = {300, 10000, 60, SenderTiming::wallClock};

   // A derived destructor stops the thread first: it may be in send().
   virtual ~InfluxDBSender();
   InfluxDBSender(const InfluxDBSender &) = delete;
   InfluxDBSender &operator=(const InfluxDBSender &) = delete;

   void start();
   // Ends the thread; an undelivered text is discarded.
   void stop();

   // Copies the line and a line feed into the current buffer, or counts it
   // as dropped when it does not fit.
   void enqueue(const wchar_t *line);

   uint64_t getQueuedBytes();
   uint32_t getQueuedLines();
   uint64_t getDroppedLines() const { return m_droppedLines.load(std::memory_order_relaxed); }
   // The current buffer refused a line since it last became current.
   bool isFull();
   uint32_t getSizeLimit() const { return m_sizeLimit; }

 protected:
   // The size limit is lowered to maxSizeLimit where it is larger.
   InfluxDBSender(const Config &config, uint32_t defaultPort, uint32_t maxSizeLimit, const SenderTiming &timing);

   // The text is terminated by a zero byte after size bytes.
   virtual DeliveryResult send(const char *text, size_t size) = 0;
   // Whether the reconnection interval since the last attempt has passed;
   // notes the attempt when it has.
   bool mayConnect();

   std::wstring m_hostName;
   uint32_t m_port;
   SenderTiming m_timing;

 private:
   struct Buffer
   {
      std::vector<char> data;
      size_t used = 0;
      uint32_t lines = 0;
      bool refused = false;
   };

   void run();
   void deliver(Buffer *buffer);

   uint32_t m_flushThreshold;
   uint32_t m_maxWaitTime;
   uint32_t m_sizeLimit;
   Buffer m_buffers[2];
   Buffer *m_current;
   Buffer *m_sending;
   time_t m_lastConnectionAttempt = 0;
   std::atomic<uint64_t> m_droppedLines{0};
   SenderThread m_thread;
};

// The HTTP write APIs; the version gives the URL and the headers.
class APISender : public InfluxDBSender
{
 public:
   ~APISender() override;

 protected:
   APISender(const Config &config, const SenderTiming &timing);

   DeliveryResult send(const char *text, size_t size) override;
   // The URL to post to, and the same with secrets masked for the log.
   virtual void buildURL(std::string *url, std::string *loggedUrl) = 0;
   virtual void addHeaders(curl_slist **headers) { (void)headers; }
   // Credentials the handle sends with every request.
   virtual void addCredentials(CURL *curl) { (void)curl; }

   // The text percent-encoded for a query value.
   static std::string queryValue(const std::wstring &text);
   std::string baseURL() const;

 private:
   bool createHandle();

   CURL *m_curl = nullptr;
};

class APIv1Sender : public APISender
{
 public:
   APIv1Sender(const Config &config, const SenderTiming &timing = DEFAULT_TIMING);
   ~APIv1Sender() override;

 protected:
   void buildURL(std::string *url, std::string *loggedUrl) override;
   void addCredentials(CURL *curl) override;

 private:
   std::wstring m_database;
   std::wstring m_user;
   std::wstring m_password;
};

class APIv2Sender : public APISender
{
 public:
   APIv2Sender(const Config &config, const SenderTiming &timing = DEFAULT_TIMING);
   ~APIv2Sender() override;

 protected:
   void buildURL(std::string *url, std::string *loggedUrl) override;
   void addHeaders(curl_slist **headers) override;

 private:
   std::wstring m_organization;
   std::wstring m_bucket;
   std::string m_token;
};

class UDPSender : public InfluxDBSender
{
 public:
   UDPSender(const Config &config, const SenderTiming &timing = DEFAULT_TIMING);
   ~UDPSender() override;

 protected:
   DeliveryResult send(const char *text, size_t size) override;

 private:
   void createSocket();

   SOCKET m_socket = INVALID_SOCKET;
};
