#pragma once
// Entities as JSON, through the framework's generic attribute interface:
// scalars as their text forms, handles and entity members as nested objects,
// value members as their values' text forms.

#include <nlohmann/json.hpp>

#include "zel/Notifier.h"

namespace VantorHost {

nlohmann::json entityToJson(const Zel::Notifier* object);

}  // namespace VantorHost
