/*
 * Builds a chain named after its type, such as INPUT, and registers the entity type.
 */
#include "acl/IptablesChain.h"

#include "zel/TypeRegistry.h"

namespace Acl {

IptablesChain::IptablesChain(IptablesChainType chainType) : Zel::Entity(stringValue(chainType)) {
  chainType_ = chainType;
}

}  // namespace Acl

ZEL_REGISTER_TYPE(Acl::IptablesChain);
