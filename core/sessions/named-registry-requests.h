// The course that requests on the named registries only holders of the
// server configuration right may read or change (notification channels,
// event forwarders, chat bots) share: a refusal answers RCC_ACCESS_DENIED
// with a failure audit record under "SYSCFG" for object 0; a change is
// audited and announced once it is done; a rename is audited once its
// outcome is known, as a failure when the registry refused it, and only
// after the checks that refuse it without a try.
#pragma once

#include "ovcore-sessions.h"

#include <functional>

// Buffer sizes of a registry entry's name and description, end included.
constexpr size_t REGISTRY_NAME_SIZE = 64;
constexpr size_t REGISTRY_DESCRIPTION_SIZE = 256;

// True when the request was refused and answered with that audit text.
bool RefusedWithoutServerConfigRight(ClientSession &session, const OVCPMessage &request, const wchar_t *refusal);
// A list request: RCC_SUCCESS with what fill writes into the reply, or the refusal.
void SendServerConfigList(ClientSession &session, const OVCPMessage &request, const wchar_t *refusal, void (*fill)(OVCPMessage *));
// Answers rcc; on RCC_SUCCESS first writes the audit text (one %ls, the
// name) and sends CMD_NOTIFY with notificationCode to every session.
void FinishRegistryChange(ClientSession &session, const OVCPMessage &request, uint32_t rcc, uint32_t notificationCode,
                          const wchar_t *auditFormat, const wchar_t *name);

struct RegistryRename
{
   uint32_t emptyNameCode;
   uint32_t unknownCode;
   std::function<bool(const wchar_t *)> exists;
   // Whether the new name is held, by this registry or one sharing its names.
   std::function<bool(const wchar_t *)> nameTaken;
   // A further refusal of the existing entry, RCC_SUCCESS to pass; may be empty.
   std::function<uint32_t(const wchar_t *)> refuse;
   std::function<uint32_t(const wchar_t *, const wchar_t *)> rename;
   const wchar_t *auditFormat; // two %ls: the old and the new name
};

// VID_NAME to VID_NEW_NAME; returns the code it answered.
uint32_t RenameInRegistry(ClientSession &session, const OVCPMessage &request, const RegistryRename &rules);
