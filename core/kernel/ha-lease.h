// The cluster lease: one row of ha_lease that says which node is active.
// The lease thread takes the lease when the database says it expired or was
// released, refreshes it while it holds it and gives it back on request; the
// fence watchdog fences the node when no refresh has been confirmed by the
// fence deadline, even while the lease thread is blocked in the database.
// Only the database clock decides expiry; the deadline runs on the local
// monotonic clock.
//
// Thread-safety: state, held term, deadline and fast-poll counter are atomic;
// ACTIVE -> FENCED and ACTIVE -> STOPPED are compare-and-swap, so a fence and a
// release cannot both win. The snapshot is copied in and out under its own
// mutex. Only the lease thread touches the dedicated connection. The hooks run
// on the thread that changed the state and must not block it for long.
#pragma once

#include <ovmutex.h>
#include <ovthread.h>
#include <ovuuid.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>

struct db_handle_t;
struct db_statement_t;

enum class HALeaseState : int
{
   INITIALIZING = 0,
   STANDBY = 1,
   ACTIVE = 2,
   FENCED = 3,
   STOPPED = 4
};

struct HALeaseStatus
{
   HALeaseState state;
   int64_t term;
   uuid holderGuid;
   wchar_t holderName[64];
   wchar_t holderAddress[256];
   int64_t remainingValidity; // seconds, negative once expired
   time_t timestamp;
};

struct HALeaseTiming
{
   uint32_t refreshInterval; // seconds
   uint32_t validity;        // seconds
   uint32_t fenceMargin;     // seconds
};

class HALeaseManager
{
 public:
   typedef std::function<db_handle_t *()> ConnectionProvider;
   typedef std::function<void(int64_t term)> PromotionHook;
   typedef std::function<void(const wchar_t *reason)> FenceHook;

   HALeaseManager(const uuid &nodeGuid, const wchar_t *nodeName, ConnectionProvider connectionProvider, const HALeaseTiming &timing);
   ~HALeaseManager();
   HALeaseManager(const HALeaseManager &) = delete;
   HALeaseManager &operator=(const HALeaseManager &) = delete;

   // Before start only.
   void setNodeAddress(const wchar_t *address);
   void setHooks(PromotionHook onPromotion, FenceHook onFence);

   // False when already started or stopping.
   bool start();
   // Joins both threads and closes the connection; never releases the lease.
   void stop();
   void requestRelease();
   // After the peer announces its demotion: poll quickly for a while.
   void requestFastPoll();

   // Fences the node when it is active and past its deadline; whether it is fenced.
   bool checkFence();
   // The last snapshot with the current state.
   void getStatus(HALeaseStatus *status) const;
   HALeaseState getState() const { return m_state; }
   uint64_t getIncarnation() const { return m_incarnation; }
   const uuid &getNodeGuid() const { return m_nodeGuid; }
   int64_t getHeldTerm() const { return m_heldTerm; }

 private:
   struct LeaseRow
   {
      int64_t remaining; // INT64_MIN when the read failed
      int64_t term;
      uint64_t incarnation;
      uuid holder;
   };

   void leaseThread();
   void watchdogThread();
   uint32_t runPass();
   uint32_t runStandbyPass();
   bool connect();
   void disconnect();
   void prepareStatements();
   LeaseRow readLease();
   void acquire();
   void refresh();
   void release();
   void fence(const wchar_t *reason);
   void fenceIfPastDeadline();
   void promote(int64_t term, int64_t deadline, const wchar_t *message);
   bool isHeldByThisProcess(const LeaseRow &row) const;
   db_statement_t *prepareHeldStatement(const wchar_t *text);
   bool runLeaseUpdate(db_statement_t *statement, const wchar_t *failure);
   void waitForWork(uint32_t milliseconds);

   uuid m_nodeGuid;
   wchar_t m_nodeGuidText[40];
   wchar_t m_nodeName[64];
   wchar_t m_nodeAddress[256];
   uint64_t m_incarnation;
   HALeaseTiming m_timing;
   ConnectionProvider m_connectionProvider;
   PromotionHook m_onPromotion;
   FenceHook m_onFence;

   db_handle_t *m_connection = nullptr;
   bool m_connectionDropped = false;
   wchar_t m_acquireSql[768];
   wchar_t m_refreshSql[256];
   wchar_t m_releaseSql[256];
   wchar_t m_readSql[256];

   std::atomic<HALeaseState> m_state{HALeaseState::INITIALIZING};
   std::atomic<int64_t> m_heldTerm{0};
   std::atomic<int64_t> m_fenceDeadline{0};
   std::atomic<bool> m_releaseRequested{false};
   std::atomic<bool> m_stopRequested{false};
   std::atomic<bool> m_started{false};
   std::atomic<int32_t> m_fastPolls{0};

   mutable FastMutex m_statusLock;
   HALeaseStatus m_status;

   Condition m_leaseWakeup{false};
   Condition m_watchdogWakeup{false};
   THREAD m_leaseThread = INVALID_THREAD_HANDLE;
   THREAD m_watchdogThread = INVALID_THREAD_HANDLE;
};
