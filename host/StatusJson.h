#pragma once
// Entities as JSON, through the framework's generic attribute interface:
// scalars and value members as JSON values, handles and entity members as
// nested objects ("_type" is the entity's type name).
//
// The generic interface gives each value as its text form (zel/TextForm.h),
// whose forms tell the JSON type: True and False are booleans, a quoted text
// is a string, an integer or a finite double in JSON's number syntax is a
// number. Every other value (enumerators, addresses, "inf", "nan", the
// model's own forms) keeps its text form, as a JSON string. A value with
// fields (zel/ValueFields.h: a rule's status, an interface's mark) is an
// object of its fields, each typed the same way:
// {"packetCount": 5, "lastChangeTime": 12.5}.

#include <nlohmann/json.hpp>

#include "zel/Notifier.h"
#include "zel/String8.h"

namespace VantorHost {

nlohmann::json entityToJson(const Zel::Notifier* object);
// The JSON value of one text form.
nlohmann::json valueTextToJson(const Zel::String8& text);

}  // namespace VantorHost
