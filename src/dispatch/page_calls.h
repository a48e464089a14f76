// Every call that a page makes through the bridge: the access check first, then the plugin call
// or the program's own command; each call is answered exactly once.
#pragma once

#include "app/acl.h"
#include "app/app.h"
#include "dispatch/call.h"

namespace lumara {

void handle_page_call(const App& app, const CallOrigin& origin, Call call);

}  // namespace lumara
