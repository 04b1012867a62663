// The credentials and ports the probes and discovery try, kept per zone UIN
// (zone -1: the global list that applies to every zone): SNMP communities,
// SNMPv3 users, agent shared secrets, SSH credentials and the well-known
// ports of each protocol tag. Clients read one zone's list or those of
// every zone they may read, and replace a zone's list as a whole.
//
// Secrets (communities, USM passwords, shared secrets, SSH passwords) are
// stored in the encrypted password form under the zone's UIN as login, so
// any reader that knows only the UIN decrypts them; rows written in clear
// still load. They reach clients in clear and never a log.
//
// A replace runs in one transaction: a zone's list is always either the old
// or the new one. Replace operations return RCC_SUCCESS or RCC_DB_FAILURE;
// list operations set VID_RCC in the reply.
//
// Thread-safety: every operation may be called from any thread; the port
// cache has its own mutex, and lookups return copies.
#pragma once

#include "ovcore-kernel-stored-secrets.h"
#include "ovcore-kernel-zone-secrets.h"

#include <ovcp-notify-codes.h>
#include <ovstring.h>

#include <cstdint>
#include <vector>

class OVCPMessage;

struct WellKnownPort
{
   wchar_t tag[16];
   int32_t zone;
   int32_t id;
   uint16_t port;
};

struct SSHCredentials
{
   wchar_t login[64];
   wchar_t password[256];
   uint32_t keyId;
};

void GetCommunityList(int32_t zoneUIN, OVCPMessage *reply);
void GetFullCommunityList(uint32_t userId, OVCPMessage *reply);
uint32_t UpdateCommunityList(const OVCPMessage &request, int32_t zoneUIN);
// Whether the community (UTF-8) is in the zone's list or the global one;
// false when the database cannot be read.
bool IsKnownCommunity(int32_t zoneUIN, const char *community);

void GetUsmCredentialList(int32_t zoneUIN, OVCPMessage *reply);
void GetFullUsmCredentialList(uint32_t userId, OVCPMessage *reply);
uint32_t UpdateUsmCredentialList(const OVCPMessage &request, int32_t zoneUIN);

void GetSharedSecretList(int32_t zoneUIN, OVCPMessage *reply);
void GetFullSharedSecretList(uint32_t userId, OVCPMessage *reply);
uint32_t UpdateSharedSecretList(const OVCPMessage &request, int32_t zoneUIN);

void GetSshCredentialList(int32_t zoneUIN, OVCPMessage *reply);
void GetFullSshCredentialList(uint32_t userId, OVCPMessage *reply);
uint32_t UpdateSshCredentialList(const OVCPMessage &request, int32_t zoneUIN);
// The zone's own credentials, then the global ones, each in list order;
// empty when the database cannot be read.
std::vector<SSHCredentials> GetSSHCredentials(int32_t zoneUIN);
// The agent shared secrets of the zone, then the global ones, each in list
// order; empty when the database cannot be read.
std::vector<String> GetSharedSecrets(int32_t zoneUIN);

void GetWellKnownPortList(const wchar_t *tag, int32_t zoneUIN, OVCPMessage *reply);
void GetFullWellKnownPortList(const wchar_t *tag, uint32_t userId, OVCPMessage *reply);
// On success the port cache follows the new list.
uint32_t UpdateWellKnownPortList(const OVCPMessage &request, const wchar_t *tag, int32_t zoneUIN);
