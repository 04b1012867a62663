// The lease manager's life: its two threads, the state moves between STANDBY,
// ACTIVE, FENCED and STOPPED, and the fence deadline the watchdog enforces.
#include "ha-lease.h"

#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrandom.h>
#include <ovtext.h>
#include <ovtime.h>

// The lease thread alone uses the database connection: it polls the row as standby, takes it once
// expired, then refreshes it until release, fence or stop. The watchdog thread touches only
// memory, so the fence deadline holds even while a statement hangs. They meet in m_state, whose
// moves out of ACTIVE are compare-and-swap so that one outcome wins. Set the address and hooks
// before start(), as they are read without a lock. A stopped manager cannot be started again.
#define DEBUG_TAG L"ha.lease"

static const wchar_t *const DEADLINE_REASON = L"fence deadline missed (refresh not confirmed in time)";

static uint64_t DrawIncarnation()
{
   uint64_t incarnation = 0;
   // Zero is drawn again because readLease() starts its row with incarnation 0, which must never
   // match this process.
   while (incarnation == 0)
      GenerateRandomBytes(&incarnation, sizeof(incarnation));
   return incarnation;
}

HALeaseManager::HALeaseManager(const uuid &nodeGuid, const wchar_t *nodeName, ConnectionProvider connectionProvider, const HALeaseTiming &timing)
    : m_nodeGuid(nodeGuid), m_incarnation(DrawIncarnation()), m_timing(timing), m_connectionProvider(std::move(connectionProvider)),
      m_status{}
{
   nodeGuid.toString(m_nodeGuidText);
   wcslcpy(m_nodeName, nodeName, countof(m_nodeName));
   m_nodeAddress[0] = 0;
   m_acquireSql[0] = m_refreshSql[0] = m_releaseSql[0] = m_readSql[0] = 0;
}

HALeaseManager::~HALeaseManager()
{
   stop();
}

void HALeaseManager::setNodeAddress(const wchar_t *address)
{
   wcslcpy(m_nodeAddress, address, countof(m_nodeAddress));
}

void HALeaseManager::setHooks(PromotionHook onPromotion, FenceHook onFence)
{
   m_onPromotion = std::move(onPromotion);
   m_onFence = std::move(onFence);
}

bool HALeaseManager::start()
{
   if (m_stopRequested || m_started.exchange(true))
      return false;
   ovlog_debug_tag(DEBUG_TAG, 2,
                   L"Starting HA lease manager (node %ls, incarnation %016llX, refresh %us, validity %us, fence margin %us)",
                   m_nodeGuidText, static_cast<unsigned long long>(m_incarnation), m_timing.refreshInterval, m_timing.validity,
                   m_timing.fenceMargin);
   m_leaseThread = ThreadCreateEx([this]() { leaseThread(); });
   m_watchdogThread = ThreadCreateEx([this]() { watchdogThread(); });
   return true;
}

void HALeaseManager::stop()
{
   m_stopRequested = true;
   m_leaseWakeup.set();
   m_watchdogWakeup.set();
   if (m_leaseThread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_leaseThread);
   if (m_watchdogThread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_watchdogThread);
   // Joined handles are cleared so that a second stop(), such as the destructor's, does not join
   // them again. The connection is closed only after the join, when the lease thread can no longer
   // be using it.
   m_leaseThread = m_watchdogThread = INVALID_THREAD_HANDLE;
   disconnect();
   HALeaseState state = m_state;
   // FENCED is kept. A failed exchange reloads the state, so a fence arriving in between ends the
   // loop instead of being overwritten.
   while ((state == HALeaseState::INITIALIZING || state == HALeaseState::STANDBY || state == HALeaseState::ACTIVE) &&
          !m_state.compare_exchange_weak(state, HALeaseState::STOPPED))
   {
   }
}

void HALeaseManager::requestRelease()
{
   // Only a flag is set here; the lease thread does the release on its own connection in its next
   // ACTIVE pass.
   m_releaseRequested = true;
   m_leaseWakeup.set();
}

void HALeaseManager::requestFastPoll()
{
   // Twenty polls at 250 ms make about 5 seconds of quick polling, plus the time of the queries.
   m_fastPolls = 20;
   m_leaseWakeup.set();
}

bool HALeaseManager::checkFence()
{
   // Tests the deadline itself, so a caller need not wait for the watchdog's next half-second
   // turn.
   fenceIfPastDeadline();
   return m_state == HALeaseState::FENCED;
}

void HALeaseManager::getStatus(HALeaseStatus *status) const
{
   FastLockGuard guard(m_statusLock);
   *status = m_status;
   status->state = m_state;
}

void HALeaseManager::fence(const wchar_t *reason)
{
   HALeaseState expected = HALeaseState::ACTIVE;
   // Several threads may get here at once; the exchange lets one of them log and call the hook. A
   // node that is not ACTIVE is left alone.
   if (!m_state.compare_exchange_strong(expected, HALeaseState::FENCED))
      return;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Node fenced: %ls", reason);
   if (m_onFence)
      m_onFence(reason);
}

void HALeaseManager::fenceIfPastDeadline()
{
   if (m_state == HALeaseState::ACTIVE && GetMonotonicClockTime() >= m_fenceDeadline)
      fence(DEADLINE_REASON);
}

void HALeaseManager::promote(int64_t term, int64_t deadline, const wchar_t *message)
{
   // Term and deadline are set before the state. The other way round, the watchdog could see
   // ACTIVE with a stale deadline and fence at once.
   m_heldTerm = term;
   m_fenceDeadline = deadline;
   m_state = HALeaseState::ACTIVE;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, message, static_cast<long long>(term));
   // The hook runs on the lease thread, so no refresh happens until it returns, while the deadline
   // keeps running.
   if (m_onPromotion)
      m_onPromotion(term);
}

void HALeaseManager::waitForWork(uint32_t milliseconds)
{
   m_leaseWakeup.wait(milliseconds);
}

void HALeaseManager::leaseThread()
{
   ThreadSetName("HALease");
   ovlog_debug_tag(DEBUG_TAG, 2, L"HA lease manager thread started");
   while (!m_stopRequested && m_state != HALeaseState::STOPPED)
   {
      if (m_connection == nullptr && !connect())
      {
         if (m_state == HALeaseState::STOPPED)
            break;
         // An active node that cannot reconnect still has to meet its deadline.
         fenceIfPastDeadline();
         waitForWork(2000);
         continue;
      }
      m_connectionDropped = false;
      uint32_t wait = runPass();
      if (m_stopRequested)
         break;
      // A dropped connection is retried after a second rather than after the pass's own, possibly
      // longer, wait.
      if (m_connectionDropped)
         wait = 1000;
      if (wait > 0)
         waitForWork(wait);
   }
   ovlog_debug_tag(DEBUG_TAG, 2, L"HA lease manager thread stopped");
}

// Returns the milliseconds to wait before the next pass; 0 means the new state is handled at once.
uint32_t HALeaseManager::runPass()
{
   switch (m_state)
   {
      case HALeaseState::INITIALIZING:
         m_state = HALeaseState::STANDBY;
         return 0;
      case HALeaseState::STANDBY:
         return runStandbyPass();
      case HALeaseState::ACTIVE:
         if (m_releaseRequested)
         {
            release();
            return 0;
         }
         // Checked before refreshing, so a node already past its deadline fences instead of
         // extending the lease.
         fenceIfPastDeadline();
         if (m_state != HALeaseState::FENCED)
            refresh();
         return m_timing.refreshInterval * 1000;
      default:
         return 10000;
   }
}

uint32_t HALeaseManager::runStandbyPass()
{
   int64_t start = GetMonotonicClockTime();
   LeaseRow row = readLease();
   bool readOk = row.remaining != INT64_MIN;
   if (readOk && row.remaining <= 0 && !m_stopRequested)
   {
      m_fastPolls = 0;
      acquire();
      return (m_state == HALeaseState::ACTIVE) ? 0 : m_timing.refreshInterval * 1000;
   }
   // The row can already name this process when an acquisition went through but the read
   // confirming it failed. It is adopted only if more than the fence margin remains, otherwise the
   // deadline would already have passed. With 25 s left and a margin of 10 s, the node may act for
   // 15 s from before the read.
   if (readOk && row.remaining > static_cast<int64_t>(m_timing.fenceMargin) && row.incarnation == m_incarnation && !m_stopRequested)
   {
      promote(row.term, start + (row.remaining - m_timing.fenceMargin) * 1000, L"Cluster lease held by this node adopted (term %lld)");
      return 0;
   }
   int32_t polls = m_fastPolls;
   // Takes one quick poll from the counter without overwriting a requestFastPoll() that resets it
   // meanwhile.
   while (polls > 0 && !m_fastPolls.compare_exchange_weak(polls, polls - 1))
   {
   }
   return (polls > 0) ? 250 : m_timing.refreshInterval * 1000;
}

void HALeaseManager::watchdogThread()
{
   ThreadSetName("HALeaseWatchdog");
   while (!m_stopRequested)
   {
      fenceIfPastDeadline();
      m_watchdogWakeup.wait(500);
   }
}

bool HALeaseManager::isHeldByThisProcess(const LeaseRow &row) const
{
   // The GUID survives a restart but the incarnation does not, so a lease left by an earlier
   // process of this node is not taken for our own.
   return row.holder == m_nodeGuid && row.incarnation == m_incarnation;
}

void HALeaseManager::acquire()
{
   // Taken before the update, so time spent in the statement shortens this node's deadline and
   // never stretches it past the row's expiry.
   int64_t start = GetMonotonicClockTime();
   db_statement_t *statement = DBPrepare(m_connection, m_acquireSql);
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_nodeGuidText, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_incarnation));
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_nodeName, DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_VARCHAR, m_nodeAddress, DB_BIND_STATIC);
   }
   if (!runLeaseUpdate(statement, L"Lease acquisition attempt failed (SQL error), dropping database connection"))
      return;
   // An update that matched no row also succeeds, so only reading the row back shows who won.
   LeaseRow row = readLease();
   if (row.remaining == INT64_MIN)
      return;
   if (isHeldByThisProcess(row))
   {
      promote(row.term, start + static_cast<int64_t>(m_timing.validity - m_timing.fenceMargin) * 1000, L"Cluster lease acquired (term %lld)");
      return;
   }
   wchar_t holder[40];
   ovlog_debug_tag(DEBUG_TAG, 4, L"Lease acquisition lost to node %ls (term %lld)", row.holder.toString(holder), static_cast<long long>(row.term));
}

// A statement that cannot be prepared or run drops the connection; the next
// pass reconnects.
bool HALeaseManager::runLeaseUpdate(db_statement_t *statement, const wchar_t *failure)
{
   if (statement == nullptr)
   {
      disconnect();
      return false;
   }
   bool executed = DBExecute(statement);
   DBFreeStatement(statement);
   if (!executed)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls", failure);
      disconnect();
   }
   return executed;
}

db_statement_t *HALeaseManager::prepareHeldStatement(const wchar_t *text)
{
   db_statement_t *statement = DBPrepare(m_connection, text);
   if (statement == nullptr)
      return nullptr;
   // The refresh and release texts share this parameter order: term, GUID, incarnation.
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_heldTerm));
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_nodeGuidText, DB_BIND_STATIC);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_incarnation));
   return statement;
}

void HALeaseManager::refresh()
{
   int64_t start = GetMonotonicClockTime();
   // A failure leaves the old deadline in force: a later refresh may still move it, else the node
   // fences.
   if (!runLeaseUpdate(prepareHeldStatement(m_refreshSql), L"Lease refresh failed (SQL error), dropping database connection"))
      return;
   LeaseRow row = readLease();
   if (row.remaining == INT64_MIN)
      return;
   if (isHeldByThisProcess(row) && row.term == m_heldTerm)
   {
      // With a validity of 30 s and a margin of 10 s, the deadline is 20 s after the refresh
      // began.
      m_fenceDeadline = start + static_cast<int64_t>(m_timing.validity - m_timing.fenceMargin) * 1000;
      ovlog_debug_tag(DEBUG_TAG, 7, L"Lease refreshed (term %lld)", static_cast<long long>(row.term));
      return;
   }
   wchar_t holder[40];
   fence(String::format(L"lease lost (term %lld held by node %ls)", static_cast<long long>(row.term), row.holder.toString(holder)).cstr());
}

// Writers are stopped first, so nothing this node began commits after the
// other node may have taken over; a transaction that does not end by the
// deadline leaves the lease to expire instead.
void HALeaseManager::release()
{
   HASetFenced();
   int64_t remaining = m_fenceDeadline - GetMonotonicClockTime();
   // The sign is tested before the cast, since a negative remainder would turn into a very long
   // wait.
   bool writersStopped = remaining > 0 && HAWaitForLeaseHolders(static_cast<uint32_t>(remaining));
   bool released = false;
   if (writersStopped)
   {
      db_statement_t *statement = prepareHeldStatement(m_releaseSql);
      if (statement != nullptr)
      {
         released = DBExecute(statement);
         DBFreeStatement(statement);
      }
   }
   if (released)
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Cluster lease released (term %lld)", static_cast<long long>(m_heldTerm.load()));
   else
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Cluster lease release failed; lease will be left to expire");
   HALeaseState expected = HALeaseState::ACTIVE;
   // If the watchdog fenced the node during the wait, FENCED stays; otherwise STOPPED ends the
   // lease thread's loop.
   m_state.compare_exchange_strong(expected, HALeaseState::STOPPED);
}
