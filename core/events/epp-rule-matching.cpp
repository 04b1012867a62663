// Which events a rule accepts, tried in a fixed order so that the cheap
// filters come first and the filter script runs only for events that
// passed every other one.
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"
#include "ovcore-events-rule.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

#include <algorithm>

// Decides whether a rule accepts an event. matches gives the full answer, while screen condenses
// the fixed filters into a summary that can rule events out without calling it. The two must be
// changed together: screen may let through an event that matches refuses, but must not rule out
// one that matches would accept. For events, sources and time frames, an empty filter accepts
// everything, or nothing when its negation flag is set.
#define DEBUG_TAG L"event.policy"

static bool IsLeapYear(int year)
{
   return ((year % 4 == 0) && (year % 100 != 0)) || (year % 400 == 0);
}

// tm_year counts from 1900, tm_mon from 0.
static bool IsLastDayOfMonth(const struct tm &t)
{
   static const int DAYS_IN_MONTH[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
   int days = DAYS_IN_MONTH[t.tm_mon];
   if ((t.tm_mon == 1) && IsLeapYear(t.tm_year + 1900))
      days = 29;
   return t.tm_mday == days;
}

static bool HasBit(uint64_t bits, int bit)
{
   // The 1 is widened before the shift because the date filter uses bits above 31.
   return (bits & (static_cast<uint64_t>(1) << bit)) != 0;
}

// Times compare as hour * 100 + minute, so 09:30 is 930, and both limits are inclusive. Day of
// month (bits 1 to 31), weekday (32 to 38) and month (39 to 50) must all fit. A Sunday in January
// needs bits 38 and 39, since (0 + 6) % 7 = 6.
bool TimeFrame::matches(const struct tm &localTime) const
{
   int32_t t = localTime.tm_hour * 100 + localTime.tm_min;
   if ((t < startTime) || (t > endTime))
      return false;
   if (!HasBit(dateFilter, localTime.tm_mday) && !(((dateFilter & LAST_DAY_OF_MONTH) != 0) && IsLastDayOfMonth(localTime)))
      return false;
   // tm_wday counts from Sunday; the filter from Monday.
   int weekdayBit = 32 + (localTime.tm_wday + 6) % 7;
   return HasBit(dateFilter, weekdayBit) && HasBit(dateFilter, 39 + localTime.tm_mon);
}

// ancestors: every object above the source, sorted.
static bool IsListed(const std::vector<uint32_t> &list, uint32_t objectId, const std::vector<uint32_t> &ancestors)
{
   for (uint32_t id : list)
      if ((id == objectId) || std::binary_search(ancestors.begin(), ancestors.end(), id))
         return true;
   return false;
}

// The filters that matches asks of every rule for every event are inline,
// and private, as all their callers are here: a call of a member through
// the library's symbol table cannot be inlined.
inline bool EPRule::matchSeverity(int severity) const
{
   // The range check comes before the shift, as another severity would test an unrelated flag or
   // shift by a negative amount.
   return (severity >= 0) && (severity <= 4) && ((m_flags & (RF_SEVERITY_INFO << severity)) != 0);
}

inline bool EPRule::matchEvent(uint32_t code) const
{
   bool inverted = (m_flags & RF_NEGATED_EVENTS) != 0;
   if (m_codeCount == 0)
      return !inverted;
   // Short lists are scanned in m_inlineCodes, longer ones searched in m_sortedEvents, which must
   // stay sorted.
   bool listed = (m_codeCount <= INLINE_CODES)
                     ? (std::find(m_inlineCodes, m_inlineCodes + m_codeCount, code) != m_inlineCodes + m_codeCount)
                     : std::binary_search(m_sortedEvents.begin(), m_sortedEvents.end(), code);
   return listed != inverted;
}

inline bool EPRule::matchSource(const NetObj *object, const std::vector<uint32_t> &ancestors) const
{
   bool inverted = (m_flags & RF_NEGATED_SOURCE) != 0;
   if (m_sources.empty() && m_sourceExclusions.empty())
      return !inverted;
   if (object == nullptr)
      return inverted;
   // Exclusions are checked first and so win over sources. With only exclusions listed, any other
   // object is accepted; negation swaps every result.
   if (IsListed(m_sourceExclusions, object->getId(), ancestors))
      return inverted;
   if (IsListed(m_sources, object->getId(), ancestors))
      return !inverted;
   return m_sources.empty() ? !inverted : inverted;
}

inline bool EPRule::isFilterEmpty() const
{
   return (m_codeCount == 0) && m_sources.empty() && m_sourceExclusions.empty() && ((m_flags & RF_ALL_SEVERITIES) == RF_ALL_SEVERITIES) &&
          m_timeFrames.empty() && (m_filterProgram == nullptr);
}

bool EPRule::matchTime(const struct tm &localTime) const
{
   bool inverted = (m_flags & RF_NEGATED_TIME_FRAMES) != 0;
   if (m_timeFrames.empty())
      return !inverted;
   bool hit =
       std::any_of(m_timeFrames.begin(), m_timeFrames.end(), [&localTime](const TimeFrame &frame) { return frame.matches(localTime); });
   return hit != inverted;
}

// The severity flags, RF_SEVERITY_INFO up, are the facts' severity bits.
static const int SEVERITY_FLAGS_SHIFT = 8;
static const uint32_t ALL_FACTS = 0x7F;

EPRuleScreen EPRule::screen() const
{
   EPRuleScreen screen{};
   if (isFilterEmpty())
   {
      // Lets every event through to matches, which refuses it and logs why.
      screen.acceptedFacts = ALL_FACTS;
      return screen;
   }
   if ((m_flags & RF_DISABLED) == 0)
      screen.acceptedFacts = ((m_flags & RF_ALL_SEVERITIES) >> SEVERITY_FLAGS_SHIFT) |
                             (((m_flags & RF_ACCEPT_CORRELATED) != 0) ? EPRuleScreen::CORRELATED : 0);
   // With several codes or a negated list, code and mask stay zero, so a masked comparison rules
   // out nothing.
   if ((m_codeCount == 1) && ((m_flags & RF_NEGATED_EVENTS) == 0))
   {
      screen.code = m_inlineCodes[0];
      screen.codeMask = ~0u;
   }
   // sourceId may name an object above the event's source, because matchSource accepts ancestors
   // too.
   screen.screensSource = (m_sources.size() == 1) && m_sourceExclusions.empty() && ((m_flags & RF_NEGATED_SOURCE) == 0);
   screen.sourceId = screen.screensSource ? m_sources[0] : 0;
   return screen;
}

bool EPRule::matches(Event *event, EventProcessingContext *context) const
{
   if ((m_flags & RF_DISABLED) != 0)
      return false;
   if ((event->getRootId() != 0) && ((m_flags & RF_ACCEPT_CORRELATED) == 0))
      return false;
   if (isFilterEmpty())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"EPP rule %u in chain \"%ls\" ignored because filter is empty", m_id + 1, m_chainName.cstr());
      return false;
   }
   if (!matchSeverity(event->getSeverity()) || !matchEvent(event->getCode()))
      return false;
   static const std::vector<uint32_t> NO_ANCESTORS;
   const std::shared_ptr<NetObj> &source = context->source();
   // Ancestors, like the local time below, are requested from the context only when a filter needs
   // them.
   bool sourceListed = !m_sources.empty() || !m_sourceExclusions.empty();
   if (!matchSource(source.get(), sourceListed ? context->ancestors() : NO_ANCESTORS))
      return false;
   bool timeMatches = m_timeFrames.empty() ? ((m_flags & RF_NEGATED_TIME_FRAMES) == 0) : matchTime(context->localTime());
   return timeMatches && matchScript(event, source);
}
