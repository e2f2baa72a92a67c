#pragma once
// The status file of --status-out: the agent's status entities as JSON
// ("acl/status/all", the cell's "acl/status/cp" and the agent's statusCp),
// in the form of StatusJson.h.

#include <string>

#include "agentbase/CAgent.h"
#include "zorbel/EntityManager.h"

namespace VantorHost {

// Empty when the file can be written later (a file can be made beside it;
// nothing is left there); otherwise why not.
std::string statusFileProblem(const std::string& path);

// Writes the file whole: into a temporary file beside it, renamed over it,
// so that a reader sees the old file or the new one, never a part. A
// character device (a terminal, /dev/null) is written in place, without
// waiting on it; a FIFO, a socket or a block device is refused, at start
// (statusFileProblem) and at every write, so that no reader, or none,
// holds the host. False, with a message on standard error, when the file
// could not be written completely.
bool writeStatusFile(const std::string& path, const Zel::Ptr<Zorbel::EntityManager>& store,
                     const Zel::Ptr<AgentBase::CAgent>& agent);

}  // namespace VantorHost
