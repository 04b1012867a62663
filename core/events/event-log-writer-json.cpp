#include "event-log-writer-internal.h"

#include <algorithm>

// A wake-up for every text would cost more than the text: the writer, which
// inserts faster than texts are made, is woken once for each run of them.
static const size_t TEXTS_PER_WAKEUP = 32;

EventJsonTexts::EventJsonTexts(const std::vector<Event *> &events) : m_events(events), m_texts(events.size(), nullptr)
{
   for (auto &made : m_made)
      made.store(0);
   size_t helpers = std::min(HELPERS, events.size());
   for (size_t k = 0; k < helpers; k++)
   {
      THREAD helper = ThreadCreateEx(
          [this, k]
          {
             ThreadSetName("EventLogJSON");
             makeTexts(k);
          });
      // Without a thread of its own a share is made here, before any is waited for.
      if (helper != INVALID_THREAD_HANDLE)
         m_helpers.push_back(helper);
      else
         makeTexts(k);
   }
}

EventJsonTexts::~EventJsonTexts()
{
   for (THREAD helper : m_helpers)
      ThreadJoin(helper);
   for (char *text : m_texts)
      free(text);
}

void EventJsonTexts::makeTexts(size_t helper)
{
   size_t made = 0;
   for (size_t i = helper; i < m_events.size(); i += HELPERS)
   {
      json_t *json = m_events[i]->toJson();
      m_texts[i] = json_dumps(json, JSON_COMPACT);
      json_decref(json);
      m_made[helper].store(++made, std::memory_order_release);
      if (made % TEXTS_PER_WAKEUP == 0 || i + HELPERS >= m_events.size())
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_textsMade.notify_one();
      }
   }
}

bool EventJsonTexts::isMade(size_t index) const
{
   return m_made[index % HELPERS].load(std::memory_order_acquire) > index / HELPERS;
}

const char *EventJsonTexts::get(size_t index)
{
   if (!isMade(index))
   {
      std::unique_lock<std::mutex> guard(m_lock);
      m_textsMade.wait(guard, [this, index] { return isMade(index); });
   }
   return m_texts[index];
}
