// HTTP status codes as people read them.
#pragma once

#include <string>

namespace lumara {

// "404 Not Found": the status code and its standard reason phrase (the code alone when the
// code has none).
std::string http_status_text(long status);

}  // namespace lumara
