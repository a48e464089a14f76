// One call of a page command as the shell delivers it.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace lumara {

// The answer channel of one call; answered exactly once, from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string error_text) = 0;
};

// The page sends a JSON object of named arguments; the shell can also carry raw bytes, from which
// no argument can be read.
using Payload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct Call {
  std::string name;
  Payload payload;
  std::shared_ptr<Responder> responder;
};

}  // namespace lumara
