// The runs of AI operators' standing checks: what a check script's return
// value means (its verdict), what a new verdict means against the previous
// one (its transition), the payload a fired or failed run leaves, and one
// run of a compiled check script under a time limit.
//
// A run's time limit is kept by one watchdog thread of its own, never by a
// pool task: when every worker of the operators' pool runs a script that
// does not end, the watchdog still stops each of them at its limit.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class OVSL_Program;
class OVSL_Value;
class OVSL_VM;
class NetObj;

enum class AICheckVerdict : int
{
   NEVER = 0,
   QUIET = 1,
   FIRED = 2,
   ERROR = 3
};

enum class AICheckTransition : int
{
   NONE = 0,
   SUPPRESSED = 1, // fired, but within the cooldown
   CLEARED = 2,
   FIRED = 3,
   RENOTIFIED = 4,
   ERROR = 5
};

// Whose rights a check script runs with: the owner's, or only the owner's
// read access, for scripts the model wrote.
enum class AICheckRights
{
   OWNER,
   OWNER_READ_ONLY
};

struct AICheckResult
{
   AICheckVerdict verdict = AICheckVerdict::QUIET;
   std::string title;
   int severity = 1; // alarm severities, 0 normal to 4 critical
   std::string details;
   std::string error;
};

// The error verdict with its text.
AICheckResult AICheckError(const std::string &text);

// "never", "quiet", "fired" or "error".
const char *AICheckVerdictName(AICheckVerdict verdict);
// The stored letter ("N", "Q", "F", "E") and back; a value outside the four
// is stored as "N" and an unknown letter reads as never.
char AICheckVerdictLetter(AICheckVerdict verdict);
AICheckVerdict AICheckVerdictFromLetter(char letter);

// value null stands for a script that returned nothing.
AICheckResult EvaluateAICheckResult(OVSL_Value *value, const wchar_t *defaultTitle);
AICheckTransition EvaluateAICheckTransition(AICheckVerdict previous, int64_t lastFire, int64_t now, uint32_t cooldown,
                                            uint32_t renotifyInterval, AICheckVerdict current);
// {"error": ...} for an error, else {"title", "severity", "details"} with
// details only when not empty; the library's spaced form on one line.
std::string BuildAICheckPayload(const AICheckResult &result);

// The program is compiled once and shared by every run; null when the
// source does not compile, with the compiler's message in *errorText.
std::shared_ptr<OVSL_Program> CompileAICheckScript(const std::string &source, std::string *errorText);

// One run in a fresh VM of the server environment with $object bound to the
// object (null for id 0) and the user's rights; a time limit of 0 sets no
// limit.
AICheckResult ExecuteAICheckScript(const std::shared_ptr<OVSL_Program> &program, uint32_t objectId, const wchar_t *defaultTitle,
                                   uint32_t timeLimit, uint32_t userId, AICheckRights rights);

// Binds the object's globals (or a null "$object") and sets the security
// context of the user's rights; the script bindings above the assistant
// register it, and without it no check script runs.
typedef void (*AICheckVMPreparer)(OVSL_VM *vm, const std::shared_ptr<NetObj> &object, uint32_t userId, AICheckRights rights);
void SetAICheckVMPreparer(AICheckVMPreparer preparer);

// The watchdog's side of a run: the VM while it runs, null once it ended,
// so a late watchdog finds nothing to stop.
struct AICheckRunToken
{
   std::mutex lock;
   OVSL_VM *vm;
};
void WatchAICheckRun(const std::shared_ptr<AICheckRunToken> &token, uint32_t milliseconds);
// How many runs the watchdog still watches, ended ones among them until their
// limit passes.
size_t GetAICheckWatchdogQueueLength();
