// EA-1: a directory synchronisation of 10,000 users and 1,000 groups (ten members each) from
// slapd into an empty user database, beside ldapsearch reading the same entries with the same
// filter, bind and page size (-E pr=1000/noprompt). Five runs of each side alternate; the
// figures are their medians and the ratio theirs. Goal: at most 3 times ldapsearch's time.
//   auth-ext-bench
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "slapd-peer.h"
#include "slapd-sync-settings.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-ldap.h>
#include <ovcore-security.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int USERS = 10000;
constexpr int GROUPS = 1000;
constexpr int MEMBERS_PER_GROUP = 10;
constexpr int RUNS = 5;
constexpr double GOAL = 3.0;

std::string UserDn(int i)
{
   return "uid=u" + std::to_string(i) + ",ou=people,dc=orv,dc=test";
}

std::string Entries()
{
   std::string ldif;
   for (int i = 0; i < USERS; i++)
      ldif += "dn: " + UserDn(i) + "\nobjectClass: inetOrgPerson\nuid: u" + std::to_string(i) + "\ncn: User " + std::to_string(i) +
              "\nsn: S\nemployeeNumber: " + std::to_string(i) + "\nmail: u" + std::to_string(i) + "@orv.test\n\n";
   for (int g = 0; g < GROUPS; g++)
   {
      ldif += "dn: cn=g" + std::to_string(g) + ",ou=groups,dc=orv,dc=test\nobjectClass: groupOfNames\ncn: g" + std::to_string(g) + "\n";
      for (int m = 0; m < MEMBERS_PER_GROUP; m++)
         ldif += "member: " + UserDn((g * MEMBERS_PER_GROUP + m) % USERS) + "\n";
      ldif += "\n";
   }
   return ldif;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Into an empty user database each time, so every run creates every object.
double TimeSync()
{
   ShutdownUsers();
   LoadUsers();
   auto start = std::chrono::steady_clock::now();
   LDAPConnection connection;
   connection.syncUsers();
   double seconds = Seconds(start);
   if (CountLDAPUsers() != USERS)
      fprintf(stderr, "EA-1: the sync brought %d users, not %d\n", CountLDAPUsers(), USERS);
   return seconds;
}

double TimeLdapsearch(const SlapdPeer &directory)
{
   std::string command = "ldapsearch -x -LLL -H " + directory.plainUri() + " -D " + SlapdPeer::SYNC_DN + " -w " + SlapdPeer::SYNC_PASSWORD +
                         " -b dc=orv,dc=test -E pr=1000/noprompt '(objectClass=*)' >/dev/null";
   auto start = std::chrono::steady_clock::now();
   if (system(command.c_str()) != 0)
      fprintf(stderr, "EA-1: ldapsearch failed\n");
   return Seconds(start);
}

double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}
} // namespace

int BenchMain(int, char **)
{
   if (!StartCoreDatabase("auth-ext-bench.db") || !InitIdTable() || !LoadUsers())
   {
      fprintf(stderr, "auth-ext-bench: the benchmark database cannot be made\n");
      return 1;
   }
   SlapdPeer directory(Entries());
   if (!directory.unavailable().empty())
   {
      fprintf(stderr, "auth-ext-bench: %s\n", directory.unavailable().c_str());
      return 1;
   }
   WriteSlapdSyncSettings(directory.plainUri(), SlapdPeer::BASE_DN);
   std::vector<double> sync, search;
   for (int run = 0; run < RUNS; run++)
   {
      search.push_back(TimeLdapsearch(directory));
      sync.push_back(TimeSync());
   }
   double syncMedian = Median(sync);
   double searchMedian = Median(search);
   double ratio = syncMedian / searchMedian;
   printf("EA-1 LDAP sync of %d users and %d groups: %.3f s; ldapsearch -E pr=1000/noprompt: %.3f s; ratio %.2f (goal <= %.1f) %s\n", USERS,
          GROUPS, syncMedian, searchMedian, ratio, GOAL, ratio <= GOAL ? "met" : "missed");
   ShutdownUsers();
   ShutdownIdTable();
   DBConnectionPoolShutdown();
   return 0;
}
