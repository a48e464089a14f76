#include <string>

#include "commands/adhan.h"
#include "dispatch/routes.h"

namespace lumara {

void add_adhan_routes(RouteTable& table) {
  table.push_back(
      {"reschedule_adhans", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto slots = args.list<AdhanSlot>("slots", read_adhan_slot);
         if (!slots) return std::unexpected(slots.error());
         // Refused before the generation advances, so the schedule in force stays as it was.
         if (slots->size() > kMaxAdhanSlots) {
           return std::unexpected(args.fail(
               "slots", "invalid length " + std::to_string(slots->size()) + ", expected at most " +
                            std::to_string(kMaxAdhanSlots) + " adhan slots"));
         }
         return answer_null(reschedule_adhans(app, *slots));
       }});
}

}  // namespace lumara
