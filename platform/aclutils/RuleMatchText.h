#pragma once
// The match part of one rule's restore text: the options that select the
// packets of an IPv4 or IPv6 ACL rule's filter (RuleText.h gives the form).
//
// ruleMatchText returns the options, each beginning with a blank, with
// `interfaceOption` (" -i <dev>", " -o <dev>" or "") placed where
// iptables-save prints it, after the addresses. A filter field that one
// kernel rule cannot express with the matcher's meaning raises a range
// exception whose text is the reason.

#include <string>
#include <string_view>

#include "acl/RuleConfig.h"

namespace AclUtils {

std::string ruleMatchText(const Acl::RuleConfig& rule, std::string_view interfaceOption);

}  // namespace AclUtils
