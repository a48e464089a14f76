// Whether a link is exactly one https address that a browser can be handed as it stands.
#pragma once

#include <string_view>

namespace lumara {

// True when `text` is "https://" (lower case) followed by a non-empty host, an optional port of
// digits, and a path, query and fragment in the generic address syntax (RFC 3986), where letters
// beyond ASCII may stand as they are (RFC 3987, so links to pages with Arabic names pass). No
// control character (NUL, line breaks, C1 controls), blank, invalid UTF-8, bare "%", second "#"
// or character outside that syntax passes: such a text is no one address and might be read as
// several by whatever receives it.
bool is_one_https_address(std::string_view text);

}  // namespace lumara
