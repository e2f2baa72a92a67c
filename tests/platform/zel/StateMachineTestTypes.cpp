/*
 * Expands the out-of-class definitions of both state machines from their input lists.
 */
#include "platform/zel/StateMachineTestTypes.h"

namespace ZelTest {

ZEL_STATE_MACHINE_DEFS(Follower, ZELTEST_FOLLOWER_INPUTS);
ZEL_STATE_MACHINE_DEFS(KeyedFollower, ZELTEST_KEYED_INPUTS);

}  // namespace ZelTest
