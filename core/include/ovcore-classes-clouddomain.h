// A cloud domain: one account or tenant of a cloud platform, reached
// through a named cloud connector with the domain's credentials; its
// discovery creates the platform's resources below it.
//
// So far only what creation gives it: the connector name, the credentials
// as text, the discovery filter, the removal policy and grace period of
// resources that disappear; it has no polls yet, nothing of its own is
// stored and the tree load does not bring it back yet. The credentials are
// confidential: nothing here shows or logs them.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovstring.h>

#include <jansson.h>

#include <string>

class CloudDomain : public DataCollectionTarget
{
 public:
   // Reads "connectorName", "credentials" (a document or its text),
   // "discoveryFilter", "removalPolicy" and "gracePeriod" (default 30) of a
   // creation request.
   CloudDomain(const wchar_t *name, json_t *request);

   int getObjectClass() const override { return OBJECT_CLOUDDOMAIN; }

 private:
   String m_connectorName;
   std::string m_credentials; // UTF-8 JSON; empty: none
   String m_discoveryFilter;
   int32_t m_removalPolicy;
   uint32_t m_gracePeriod;
};
