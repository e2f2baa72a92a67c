#include <gtest/gtest.h>

#include "iptables/LogHandles.h"
#include "iptables/RestoreTexts.h"
#include "zel/LogHandle.h"
#include "zel/TypeRegistry.h"

namespace {

TEST(LibraryLoad, RegistersTheTypesConstantsAndLogHandles) {
  const char* types[] = {
      "Vantor::DpAclLoggingPamSm::ZelIntfPam", "Vantor::Marker", "Vantor::IpAclCpData",
      "Vantor::IpAclCpChainStatus", "Vantor::IpAclCpStatus", "Vantor::IpAclTypeCpStatus",
      "Vantor::AclCpCounterPollingSm", "Vantor::AclTypeCpCounterPollingSm",
      "Vantor::DataSourceType", "Vantor::StatusKey", "Vantor::AclStatusDpSm",
      "Vantor::AclStatusAllSm", "Vantor::CpAclPluginRules", "Vantor::Iptables",
      "Vantor::AclTypeIptables", "Vantor::DpAclLoggingPamSm", "Vantor::DpAclLoggingDesiredSm",
      "Vantor::AclConfigSm", "Vantor::LoggingSm", "Vantor::SsoSm", "Vantor::VrfStatusLocalSm",
      "Vantor::AclPluginFilterTableSm", "Vantor::Agent", "Vantor::VrfNameList"};
  for (const char* t : types) EXPECT_TRUE(Zel::typeRegistry().hasType(Zel::Name(t))) << t;
  EXPECT_EQ(std::string(Vantor::ACCEPT_LOCAL_MARK), "85");
  for (const char* h : {"ACL_IPACCESS", "ACL_IP6ACCESS", "ACL_MACACCESS"}) {
    const Zel::LogHandle* handle = Zel::logHandle(Zel::Name(h));
    ASSERT_TRUE(handle) << h;
    EXPECT_EQ(handle->severity(), 6);
    EXPECT_EQ(handle->recommendedAction(), Zel::NoActionRequired);
  }
  EXPECT_EQ(Vantor::aclIpAccessLogHandle().format(), "%slist %s %s %s %s");
}

}  // namespace
