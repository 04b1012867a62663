// Syslog messages cut out of a TLS stream: octet-counted framing when the stream opens with
// a digit, line feed delimited framing otherwise, and overlong messages cut to size.
#include "syslog-tls-framer.h"

#include <ovlog.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Received chunks may end anywhere, so the members carry a half-read length prefix, frame or line
// from one call of feed to the next. The first byte fixes the framing for the framer's whole life.
// Both paths collect text in m_buffer and pass it on with a terminating zero, and the pointer they
// hand out is good only until later bytes overwrite the buffer.
#define TLS_FRAMER_DEBUG_TAG L"syslog.tls"

void SyslogTlsFramer::chooseFraming(char first)
{
   m_framing = ((first >= '1') && (first <= '9')) ? Framing::OctetCounting : Framing::LineFeed;
   ovlog_debug_tag(TLS_FRAMER_DEBUG_TAG, 5, L"Using %ls framing for syslog TLS connection from %ls",
                   (m_framing == Framing::OctetCounting) ? L"octet-counting" : L"LF-delimited", m_peerText);
}

bool SyslogTlsFramer::feed(const char *data, size_t size, const std::function<void(const char *, size_t)> &onMessage)
{
   if (size == 0)
      return true;
   if (m_framing == Framing::Unknown)
      chooseFraming(data[0]);
   if (m_framing == Framing::OctetCounting)
      return feedOctetCounted(data, size, onMessage);
   feedLineFeedDelimited(data, size, onMessage);
   return true;
}

void SyslogTlsFramer::store(const char *data, size_t size)
{
   // A frame of 10000 bytes keeps 8192; the other 1808 are dropped here but still counted by the
   // caller, so the next prefix is found at the right place.
   size_t kept = std::min(size, MAX_MESSAGE_SIZE - m_fill);
   memcpy(m_buffer + m_fill, data, kept);
   m_fill += kept;
}

// False when the byte cannot belong to a length prefix.
bool SyslogTlsFramer::readLengthPrefix(char c)
{
   if ((c >= '0') && (c <= '9'))
   {
      // The largest frame length, 1048576, has seven digits, so an eighth can be refused before
      // the number is converted, and the array keeps room for its zero.
      if (m_digitCount == MAX_LENGTH_DIGITS)
         return false;
      m_lengthDigits[m_digitCount++] = c;
      return true;
   }
   if ((c != ' ') || (m_digitCount == 0))
      return false;
   m_lengthDigits[m_digitCount] = 0;
   m_frameLength = strtoul(m_lengthDigits, nullptr, 10);
   if ((m_frameLength < 1) || (m_frameLength > MAX_FRAME_LENGTH))
      return false;
   m_digitCount = 0;
   m_inFrame = true;
   m_frameRead = 0;
   m_fill = 0;
   return true;
}

bool SyslogTlsFramer::feedOctetCounted(const char *data, size_t size, const std::function<void(const char *, size_t)> &onMessage)
{
   size_t pos = 0;
   while (pos < size)
   {
      if (!m_inFrame)
      {
         if (!readLengthPrefix(data[pos++]))
            return false;
         continue;
      }
      // With "5 hello3 abc" in one chunk this takes 5 bytes, delivers "hello", then reads "3 " as
      // the next prefix.
      size_t take = std::min(m_frameLength - m_frameRead, size - pos);
      store(data + pos, take);
      pos += take;
      m_frameRead += take;
      if (m_frameRead == m_frameLength)
      {
         m_buffer[m_fill] = 0;
         onMessage(m_buffer, m_fill);
         m_inFrame = false;
      }
   }
   return true;
}

void SyslogTlsFramer::feedLineFeedDelimited(const char *data, size_t size, const std::function<void(const char *, size_t)> &onMessage)
{
   for (size_t pos = 0; pos < size; pos++)
   {
      char c = data[pos];
      if (c != '\n')
      {
         if (m_fill < MAX_MESSAGE_SIZE)
            m_buffer[m_fill++] = c;
         else
            m_lineOverflow = true;
         continue;
      }
      size_t length = m_fill;
      // After an overflow the last stored byte is from the middle of the line, so a carriage
      // return there is text and stays.
      if (!m_lineOverflow && (length > 0) && (m_buffer[length - 1] == '\r'))
         length--;
      if (length > 0)
      {
         m_buffer[length] = 0;
         onMessage(m_buffer, length);
      }
      m_fill = 0;
      m_lineOverflow = false;
   }
}
