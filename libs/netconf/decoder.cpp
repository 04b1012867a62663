// The message decoder: bytes read from the channel cut into messages by the end-of-message marker
// or by chunks, split anywhere between reads, with a size limit and no use after a violation.
#include <ovnetconf.h>
#include <ovlog.h>

#include <cstring>
#include <string_view>

static const std::string_view END_OF_MESSAGE("]]>]]>", 6);

// A chunk size of 2^32 or more is refused whatever the maximum message size.
static const uint64_t CHUNK_SIZE_LIMIT = 0x100000000ULL;

// Gives the buffer's memory back: a failed decoder never uses it again.
static void Release(ByteStream &stream)
{
   size_t size;
   MemFree(stream.takeBuffer(&size));
}

NETCONF_MessageDecoder::NETCONF_MessageDecoder(NetconfVersion version, uint64_t maxMessageSize)
   : m_input(8192), m_message(8192), m_messages(0, 16, Ownership::True), m_version(version), m_state(0), m_chunkSize(0),
     m_searchOffset(0), m_maxMessageSize(maxMessageSize), m_error(false)
{
}

void NETCONF_MessageDecoder::feed(const void *data, size_t size)
{
   if (size == 0 || m_error)
      return;
   m_input.write(data, size);
   decode();
}

void NETCONF_MessageDecoder::decode()
{
   if (m_version == NETCONF_VERSION_1_1)
      decodeChunked();
   else
      decodeEndOfMessage();
}

char *NETCONF_MessageDecoder::readMessage(uint64_t *size)
{
   ByteStream *message = m_messages.unlink(0);
   if (message == nullptr)
      return nullptr;
   char *bytes = static_cast<char *>(MemAlloc(message->size() + 1));
   memcpy(bytes, message->buffer(), message->size());
   bytes[message->size()] = 0;
   if (size != nullptr)
      *size = message->size();
   delete message;
   return bytes;
}

void NETCONF_MessageDecoder::setVersion(NetconfVersion version)
{
   if (version == m_version)
      return;
   m_version = version;
   m_message.clear();
   m_state = 0;
   m_chunkSize = 0;
   m_searchOffset = 0;
   if (m_input.size() > 0 && !m_error)
      decode();
}

void NETCONF_MessageDecoder::completeMessage(const void *data, size_t size)
{
   auto message = new ByteStream(size);
   message->write(data, size);
   m_messages.add(message);
}

void NETCONF_MessageDecoder::fail()
{
   m_error = true;
   Release(m_input);
   Release(m_message);
}

// Messages are cut at each marker; the bytes after the last one wait for
// the next feed. A message over the maximum size is refused even when its
// marker came in the same read, so its size never depends on how the peer's
// bytes were split.
void NETCONF_MessageDecoder::decodeEndOfMessage()
{
   std::string_view input(reinterpret_cast<const char *>(m_input.buffer()), m_input.size());
   size_t start = 0;
   while (input.size() - start > 5)
   {
      size_t marker = input.find(END_OF_MESSAGE, start + m_searchOffset);
      if (marker == std::string_view::npos)
      {
         // A marker split across two reads is still found next time.
         m_searchOffset = input.size() - start - 5;
         break;
      }
      if (marker - start > m_maxMessageSize)
      {
         fail();
         return;
      }
      completeMessage(input.data() + start, marker - start);
      start = marker + END_OF_MESSAGE.size();
      m_searchOffset = 0;
   }
   // The last bytes may be the start of a marker, not of the message.
   size_t pending = input.size() - start;
   size_t markerStart = END_OF_MESSAGE.size() - 1;
   if (pending > markerStart && pending - markerStart > m_maxMessageSize)
   {
      fail();
      return;
   }
   if (start > 0)
   {
      ByteStream rest(input.size() - start);
      rest.write(input.data() + start, input.size() - start);
      m_input.clear();
      m_input.write(rest.buffer(), rest.size());
   }
}

// Chunk data is copied in blocks; every other byte steps the framing state
// machine. Headers and data may be split anywhere between feeds.
void NETCONF_MessageDecoder::decodeChunked()
{
   const uint8_t *input = m_input.buffer();
   size_t size = m_input.size();
   for (size_t i = 0; i < size;)
   {
      if (m_state == 4)
      {
         size_t count = std::min(static_cast<uint64_t>(size - i), m_chunkSize);
         m_message.write(input + i, count);
         i += count;
         m_chunkSize -= count;
         if (m_chunkSize == 0)
            m_state = 0;
         continue;
      }
      int32_t state = m_state;
      if (!acceptFramingByte(input[i++]))
      {
         ovlog_debug_tag(L"netconf", 6, L"NETCONF_MessageDecoder: chunked framing protocol violation (state=%d)", state);
         fail();
         return;
      }
   }
   m_input.clear();
}

// Line breaks are tolerated only between messages (a hello ended with CR LF,
// blank lines); inside a message the framing must be exact.
bool NETCONF_MessageDecoder::acceptFramingByte(uint8_t byte)
{
   bool betweenMessages = (m_message.size() == 0);
   switch (m_state)
   {
      case 0:
         if (byte == '\n')
         {
            m_state = 1;
            return true;
         }
         return byte == '\r' && betweenMessages;
      case 1:
         if (byte == '#')
         {
            m_state = 2;
            return true;
         }
         return (byte == '\n' || byte == '\r') && betweenMessages;
      case 2:
         if (byte >= '1' && byte <= '9')
         {
            m_chunkSize = byte - '0';
            m_state = 3;
            return true;
         }
         if (byte == '#')
         {
            m_state = 5;
            return true;
         }
         return false;
      case 3:
         if (byte >= '0' && byte <= '9')
         {
            m_chunkSize = m_chunkSize * 10 + (byte - '0');
            return m_chunkSize < CHUNK_SIZE_LIMIT;
         }
         if (byte == '\n' && m_chunkSize <= m_maxMessageSize - m_message.size())
         {
            m_state = 4;
            return true;
         }
         return false;
      case 5:
         if (byte != '\n')
            return false;
         completeMessage(m_message.buffer(), m_message.size());
         m_message.clear();
         m_state = 0;
         return true;
      default:
         return false;
   }
}
