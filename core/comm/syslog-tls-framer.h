// Splits the decrypted byte stream of one syslog TLS connection into
// messages. The framing is chosen by the first byte: a digit 1 to 9 starts
// octet counting ("<length> <message>"), anything else messages ended by a
// line feed. Messages longer than the buffer are cut to its size; the rest
// of their bytes is read and dropped.
//
// Belongs to one session thread; not thread-safe.
#pragma once

#include <cstddef>
#include <functional>

class SyslogTlsFramer
{
 public:
   static const size_t MAX_MESSAGE_SIZE = 8192;
   static const size_t MAX_FRAME_LENGTH = 1048576;

   // peerText is used in debug lines and must outlive the framer.
   explicit SyslogTlsFramer(const wchar_t *peerText) : m_peerText(peerText) {}

   // Hands every message completed by these bytes to onMessage; false on a
   // framing error, after which the connection is to be closed.
   bool feed(const char *data, size_t size, const std::function<void(const char *, size_t)> &onMessage);

 private:
   enum class Framing
   {
      Unknown,
      OctetCounting,
      LineFeed
   };
   static const int MAX_LENGTH_DIGITS = 7;

   void chooseFraming(char first);
   bool feedOctetCounted(const char *data, size_t size, const std::function<void(const char *, size_t)> &onMessage);
   bool readLengthPrefix(char c);
   void feedLineFeedDelimited(const char *data, size_t size, const std::function<void(const char *, size_t)> &onMessage);
   void store(const char *data, size_t size);

   const wchar_t *m_peerText;
   Framing m_framing = Framing::Unknown;
   bool m_inFrame = false;
   size_t m_frameLength = 0;
   size_t m_frameRead = 0;
   bool m_lineOverflow = false;
   char m_lengthDigits[MAX_LENGTH_DIGITS + 1] = {};
   int m_digitCount = 0;
   size_t m_fill = 0;
   char m_buffer[MAX_MESSAGE_SIZE + 1];
};
