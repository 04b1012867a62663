// The FLEX telemetry messages of a session: current, archive and
// extraordinary records, each acknowledged with its CRC once every record
// it carries is read and queued.
#include "ntcb-session.h"

#include <ovlog.h>
#include <ovtime.h>

void NtcbDeviceSession::processFlexMessage()
{
   uint8_t command;
   if (!read(&command, 1))
   {
      debug(3, L"Socket read error");
      return;
   }
   debug(5, L"Processing FLEX command \"%lc\"", static_cast<wchar_t>(command));
   std::string ack = {'~', static_cast<char>(command)};
   switch (command)
   {
      case 'C':
         if (!readTelemetryRecord(false))
         {
            debug(5, L"processCurrentTelemetry: failed to read record");
            return;
         }
         finishFlexMessage(ack);
         break;
      case 'A':
      {
         uint8_t count;
         if (!read(&count, 1))
         {
            debug(3, L"Socket read error");
            return;
         }
         for (int k = 1; k <= count; k++)
         {
            if (!readTelemetryRecord(true))
            {
               debug(5, L"processArchiveTelemetry: failed to read record #%d", k);
               return;
            }
         }
         ack.push_back(static_cast<char>(count));
         finishFlexMessage(ack);
         break;
      }
      case 'T':
      {
         char index[4];
         if (!read(index, sizeof(index)))
         {
            debug(5, L"processExtraordinaryTelemetry: failed to read event index");
            return;
         }
         if (!readTelemetryRecord(false))
         {
            debug(5, L"processExtraordinaryTelemetry: failed to read record");
            return;
         }
         ack.append(index, sizeof(index));
         finishFlexMessage(ack);
         break;
      }
      default:
         break;
   }
}

bool NtcbDeviceSession::readTelemetryRecord(bool archived)
{
   auto record = std::make_shared<TelemetryRecord>();
   record->timestamp = time(nullptr);
   record->archived = archived;
   record->device = m_device;
   int failedField = 0;
   auto readBytes = [this](uint8_t *bytes, size_t size) { return read(bytes, size); };
   if (!ReadTelemetryFields(m_fieldMask, m_fieldCount, readBytes, record.get(), &failedField, static_cast<uint32_t>(m_id)))
   {
      debug(5, L"readTelemetryRecord: failed to read field #%d", failedField);
      return false;
   }
   QueueTelemetryRecord(record);
   return true;
}

// The trailing checksum byte is read with the same time-out as every other
// byte: a terminal that stalls before it must not hold its session.
bool NtcbDeviceSession::finishFlexMessage(const std::string &body)
{
   uint8_t checksum;
   if (!read(&checksum, 1))
      return false;
   std::string ack = FlexAcknowledgement(body);
   return m_connection.write(ack.data(), ack.size());
}
