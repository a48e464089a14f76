// dorar_search and claude: both run as tasks on the pool, which read their argument there.
#include <string_view>

#include "commands/claude.h"
#include "commands/dorar_search.h"
#include "commands/online_endpoints.h"
#include "dispatch/json_write.h"
#include "dispatch/routes.h"

namespace lumara {

namespace {

// With no endpoint set on the app, the built-in constant base is used. Otherwise the view refers
// into app.endpoints and lives only as long as that object.
std::string_view dorar_base(const App& app) {
  return app.endpoints != nullptr ? std::string_view(app.endpoints->dorar_base) : kDorarSiteBase;
}

std::string_view ai_base(const App& app) {
  return app.endpoints != nullptr ? std::string_view(app.endpoints->ai_base) : kAiApiBase;
}

// The same choice for limits. A reference is returned, into app.endpoints or into the constant, so
// nothing is copied.
const TransferLimits& dorar_limits(const App& app) {
  return app.endpoints != nullptr ? app.endpoints->dorar_limits : kDorarTransferLimits;
}

const TransferLimits& ai_limits(const App& app) {
  return app.endpoints != nullptr ? app.endpoints->ai_limits : kAiTransferLimits;
}

// Each hit is serialized into an ordered array. An empty result writes [].
std::string write_dorar_hadiths(const std::vector<DorarHadith>& hadiths) {
  OrderedJson list = OrderedJson::array();
  for (const auto& hadith : hadiths) list.push_back(serialize_dorar_hadith(hadith));
  return write_json(list);
}

}  // namespace

void add_online_routes(RouteTable& table) {
  table.push_back(
      {"dorar_search", RunsOn::Task,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto query = args.text("query");
         if (!query) return std::unexpected(query.error());
         // The query, the base and the limits go to dorar_search on the pool thread. A failure's
         // text becomes the call's error.
         return answer_with(dorar_search(*query, dorar_base(app), dorar_limits(app)),
                            write_dorar_hadiths);
       }});
  table.push_back(
      {"claude", RunsOn::Task,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         // body is read as any JSON value, not as text, and handed to claude as it is.
         auto body = args.json_value("body");
         if (!body) return std::unexpected(body.error());
         // The reply goes back unchanged: objects with their members in key order.
         return answer_with(claude(*body, ai_base(app), ai_limits(app)),
                            [](const nlohmann::json& reply) { return write_json(reply); });
       }});
}

}  // namespace lumara
