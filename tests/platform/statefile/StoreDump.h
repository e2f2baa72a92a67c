#pragma once
// The whole content of a store as one text, for before/after comparisons:
// every path, every entity reachable from it with its type and address (so
// that a re-created object shows), every scalar's text and every member of
// every collection, in key order.

#include <string>

#include "zorbel/EntityManager.h"

namespace StateFileTest {

std::string dumpStore(const Zorbel::EntityManager& store);

}  // namespace StateFileTest
