#pragma once
// The state a contact ends in, for tests that check it in one line.

#include "configdoc/corvanedoc.h"
#include "device/connection.h"

namespace corvane::testing {

inline ConnectionState ContactState(ControllerLink& link, CCorvaneDoc& doc, bool skipAccessTest = false)
{
    (void)link.Contact(doc, skipAccessTest);
    return link.state();
}

} // namespace corvane::testing
