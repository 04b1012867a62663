// One syslog record through the processing thread: parsed, counted, bound
// to its node, its text decoded, matched against the parser, offered to
// client sessions and to discovery, and handed to the writer.
#include "syslog-service.h"

#include <ovcore-kernel-client-notifications.h>
#include <ovcore-topology-discovery.h>

#include <ovbytestream.h>
#include <ovlog.h>
#include <ovsrvflags.h>

// Takes each raw record through parsing, source binding, decoding, rule matching and notification,
// then queues it for the writer or frees it. ProcessSyslogMessage owns the record from entry, so
// every way out must delete it or pass it on exactly once. The two counters are atomic because
// other threads may read them while messages are processed.
static std::atomic<uint64_t> s_receivedCount{0};
static std::atomic<uint64_t> s_nextRecordId{1};

uint64_t GetReceivedSyslogMessageCount()
{
   return s_receivedCount.load(std::memory_order_relaxed);
}

uint64_t GetNextSyslogRecordId()
{
   return s_nextRecordId;
}

// A plain overwrite, not a raise. StartSyslogServer gets here before it creates the processing
// thread, so no id is being handed out meanwhile.
void SetNextSyslogRecordId(uint64_t id)
{
   s_nextRecordId = id;
}

// Clients and the database take no lone UTF-16 halves.
static void ReplaceSurrogates(std::wstring *text)
{
   for (wchar_t &c : *text)
   {
      // Units are replaced one for one, so the length of the text stays the same.
      if ((c >= 0xD800) && (c <= 0xDFFF))
         c = L'?';
   }
}

static std::string CodepageOf(const SyslogMessage &record)
{
   if (!record.getSenderCodepage().empty())
      return record.getSenderCodepage();
   return GetSyslogDefaultCodepage();
}

void ProcessSyslogMessage(SyslogMessage *record, SyslogQueue *writerQueue)
{
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6, L"ProcessSyslogMessage: Raw syslog message to process:\n%hs", record->getRawBytes());
   if (!record->parse(g_syslogSettings.ignoreMessageTimestamp))
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6, L"ProcessSyslogMessage: Cannot parse syslog message");
      delete record;
      return;
   }
   // Counted once parsed but before the source check, so messages dropped as unknown are included
   // and unparsable ones are not.
   s_receivedCount.fetch_add(1, std::memory_order_relaxed);

   bool bound = record->bindToNode(g_syslogSettings.nodeMatchingPolicy);
   if (!bound && !g_syslogSettings.allowUnknownSources)
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6, L"ProcessSyslogMessage: message from unknown source ignored");
      delete record;
      return;
   }
   // Taken after the last early return, so a dropped message uses up no id.
   record->setId(s_nextRecordId.fetch_add(1, std::memory_order_relaxed));

   // One copy serves both text and tag, so a change of the default between the two cannot decode
   // them differently.
   std::string codepage = CodepageOf(*record);
   std::wstring text = DecodeCodepageText(record->getMessageText(), record->getMessageTextLength(), codepage.c_str());
   ReplaceSurrogates(&text);
   record->setWideText(std::move(text));
   if (ovlog_get_debug_level_tag(SYSLOG_DEBUG_TAG) >= 6)
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6,
                      L"Syslog message: ipAddr=%ls zone=%d objectId=%u tag=\"%hs\" procId=\"%hs\" msgId=\"%hs\" msg=\"%ls\"",
                      record->getSourceAddress().toString().cstr(), record->getZoneUIN(), record->getSourceObjectId(), record->getTag(),
                      record->getProcessId(), record->getMessageId(), record->getWideText());

   // Stays true when the parser is skipped; the parser gets the pointer and can veto storage.
   bool store = true;
   if (bound || g_syslogSettings.parseUnknownSourceMessages)
   {
      std::wstring tag = DecodeCodepageText(record->getTag(), strlen(record->getTag()), codepage.c_str());
      // The min makes this cut only, never pad: 60 characters become 48, 10 stay 10.
      tag.resize(std::min<size_t>(tag.size(), 48));
      MatchSyslogMessage(*record, tag.c_str(), record->getWideText(), &store);
   }

   // Must come before the hand-over below, after which the record may already be gone.
   NotifyClientsOnSyslogMessage(*record);

   // An unbound record gets this far only when unknown sources are allowed, so discovery from
   // syslog depends on that setting too.
   if (!bound && (g_flags & AF_SYSLOG_DISCOVERY))
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 4, L"ProcessSyslogMessage: source not matched to node, adding new IP address %ls for discovery",
                      record->getSourceAddress().toString().cstr());
      CheckPotentialNode(record->getSourceAddress(), record->getZoneUIN(), DA_SRC_SYSLOG, 0);
   }

   if (store && g_syslogSettings.enableStorage)
      writerQueue->put(record);
   else
      delete record;
}
