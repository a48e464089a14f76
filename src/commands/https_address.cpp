/*
 * Decides whether a text is one https address. After the scheme it cuts the text at the first "#",
 * then at the first "?", then at the first "/", giving authority, path, query and fragment, and
 * checks each part against a character class. The shared walker lets percent escapes and non-ASCII
 * letters through in every part. The authority has its own rules for user info, bracketed
 * literals, host and port.
 */
#include "commands/https_address.h"

#include <cstddef>

#include "text/utf8.h"

namespace lumara {

namespace {

constexpr std::string_view kScheme = "https://";

bool is_alpha_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_unreserved(char c) {
  return is_alpha_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool is_sub_delim(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Letters beyond ASCII that an address may hold as they are: no C1 control, no noncharacter.
bool is_address_letter(int code_point) {
  // Rejects all of ASCII and the C1 range; U+00A0 is the first code point accepted.
  if (code_point < 0xA0) return false;
  if (code_point >= 0xFDD0 && code_point <= 0xFDEF) return false;
  // Masking with 0xFFFE catches the last two code points of every plane: 0x1FFFF & 0xFFFE is
  // 0xFFFE, so U+1FFFF fails, as do U+FFFE and U+FFFF.
  return (code_point & 0xFFFE) != 0xFFFE;
}

// Walks `part`: every ASCII byte must pass `allowed` or start a "%" with two hex digits, every
// other character must be a well-formed address letter.
template <class Allowed>
bool walk(std::string_view part, Allowed allowed) {
  std::size_t at = 0;
  while (at < part.size()) {
    const char c = part[at];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // The loop continues without advancing here, so it relies on decode_utf8 moving `at` past
      // the character it reads.
      if (!is_address_letter(decode_utf8(part, at))) return false;
      continue;
    }
    if (c == '%') {
      // An escape needs two more bytes: "%4" at the end (at 0, size 2) fails because 0 + 2 >= 2,
      // while "%41" passes.
      if (at + 2 >= part.size() || !is_hex(part[at + 1]) || !is_hex(part[at + 2])) return false;
      at += 3;
      continue;
    }
    if (!allowed(c)) return false;
    ++at;
  }
  return true;
}

bool is_path_char(char c) {
  return is_unreserved(c) || is_sub_delim(c) || c == ':' || c == '@' || c == '/';
}

bool is_query_char(char c) {
  return is_path_char(c) || c == '?';
}

bool is_valid_port(std::string_view port) {
  for (const char c : port) {
    // An empty port passes, so "host:" is accepted as well as "host:443".
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "[v1.x]" or "[2001:db8::1]": the brackets' content only, not checked as an address further.
bool is_ip_literal(std::string_view inner) {
  if (inner.empty()) return false;
  if (inner[0] == 'v' || inner[0] == 'V') {
    const std::size_t dot = inner.find('.');
    // dot == 1 means no hex digit follows the "v"; a dot as the last character leaves nothing
    // after it.
    if (dot == std::string_view::npos || dot == 1 || dot + 1 == inner.size()) return false;
    for (std::size_t i = 1; i < dot; ++i) {
      if (!is_hex(inner[i])) return false;
    }
    for (const char c : inner.substr(dot + 1)) {
      if (!is_unreserved(c) && !is_sub_delim(c) && c != ':') return false;
    }
    return true;
  }
  for (const char c : inner) {
    if (!is_hex(c) && c != ':' && c != '.') return false;
  }
  return true;
}

bool is_valid_authority(std::string_view authority) {
  // The first "@" ends the user info; any later "@" stays in the host, whose class rejects it.
  const std::size_t at_sign = authority.find('@');
  if (at_sign != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at_sign);
    if (!walk(userinfo, [](char c) { return is_unreserved(c) || is_sub_delim(c) || c == ':'; })) {
      return false;
    }
    authority.remove_prefix(at_sign + 1);
  }
  std::string_view port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !is_ip_literal(authority.substr(1, close - 1))) {
      return false;
    }
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    // After "]" only nothing, or ":" and a port, may follow; a bracketed host skips the host walk.
    port = rest.empty() ? rest : rest.substr(1);
    return is_valid_port(port);
  }
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  if (host.empty() || !is_valid_port(port)) return false;
  return walk(host, [](char c) { return is_unreserved(c) || is_sub_delim(c); });
}

}  // namespace

bool is_one_https_address(std::string_view text) {
  if (!text.starts_with(kScheme)) return false;
  std::string_view rest = text.substr(kScheme.size());

  std::string_view fragment;
  bool has_fragment = false;
  // Splitting at the first "#" puts any second "#" into the fragment, where the query class
  // refuses it.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    has_fragment = true;
    rest = rest.substr(0, hash);
  }
  std::string_view query;
  if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

  if (!is_valid_authority(authority)) return false;
  if (!walk(path, is_path_char) || !walk(query, is_query_char)) return false;
  return !has_fragment || walk(fragment, is_query_char);
}

}  // namespace lumara
