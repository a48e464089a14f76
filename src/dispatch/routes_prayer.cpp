/*
 * Registers prayer_times on the event-loop thread. It reads lat, lon, method and madhab in that
 * order and ends at the first argument that fails.
 */
#include "commands/prayer_times.h"
#include "dispatch/routes.h"

namespace lumara {

void add_prayer_routes(RouteTable& table) {
  table.push_back(
      {"prayer_times", RunsOn::EventLoop,
       [](const App&, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto lat = args.f64("lat");
         if (!lat) return std::unexpected(lat.error());
         auto lon = args.f64("lon");
         if (!lon) return std::unexpected(lon.error());
         auto method = args.text("method");
         if (!method) return std::unexpected(method.error());
         auto madhab = args.text("madhab");
         if (!madhab) return std::unexpected(madhab.error());
         // method and madhab are passed on as plain texts, with no check in this route. The result
         // is written by serialize_prayer_times.
         return answer_with(prayer_times(*lat, *lon, *method, *madhab), serialize_prayer_times);
       }});
}

}  // namespace lumara
