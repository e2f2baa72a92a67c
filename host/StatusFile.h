#pragma once
// The status file of --status-out: the agent's status entities as JSON
// ("acl/status/all", the cell's "acl/status/cp" and the agent's statusCp),
// in the form of StatusJson.h.

#include <string>

#include "agentbase/CAgent.h"
#include "zorbel/EntityManager.h"

namespace VantorHost {

// Empty when the file can be opened for writing (it is created, and left as
// it was when it exists); otherwise why not.
std::string statusFileProblem(const std::string& path);

// Writes the file whole; false, with a message on standard error, when the
// file could not be written completely.
bool writeStatusFile(const std::string& path, const Zel::Ptr<Zorbel::EntityManager>& store,
                     const Zel::Ptr<AgentBase::CAgent>& agent);

}  // namespace VantorHost
