// Cost of one prayer day: the six times of calculate_schedule.
#include <benchmark/benchmark.h>

#include "hijri.h"
#include "pray/times.h"

namespace {

using namespace lumara::prayer;

PrayerSchedule makkah(CalculationMethod method) {
  return PrayerSchedule{
      21.4225f, 39.8262f, {2024, 3, 11}, config_for_method(method, Madhab::Standard)};
}

// Arithmetic only: a fixed clock, so no time-zone lookup is measured.
void BM_CalculateScheduleFixedClock(benchmark::State& state) {
  PrayerSchedule schedule = makkah(static_cast<CalculationMethod>(state.range(0)));
  const LocalClock clock = fixed_local_clock(schedule.date, {3, 0, 0});
  for (auto _ : state) {
    benchmark::DoNotOptimize(schedule);
    auto day = calculate_schedule(schedule, clock);
    benchmark::DoNotOptimize(day);
  }
}
BENCHMARK(BM_CalculateScheduleFixedClock)
    ->Arg(static_cast<int>(CalculationMethod::MuslimWorldLeague))
    ->Arg(static_cast<int>(CalculationMethod::UmmAlQura));

// What prayer_times pays: the system's zone rules are read for noon of the date.
void BM_CalculateScheduleSystemClock(benchmark::State& state) {
  PrayerSchedule schedule = makkah(CalculationMethod::UmmAlQura);
  for (auto _ : state) {
    benchmark::DoNotOptimize(schedule);
    auto day = calculate_schedule(schedule);
    benchmark::DoNotOptimize(day);
  }
}
BENCHMARK(BM_CalculateScheduleSystemClock);

// A year of days at one place, as a timetable would need.
void BM_CalculateScheduleYear(benchmark::State& state) {
  const LocalClock clock = fixed_local_clock({2024, 1, 1}, {3, 0, 0});
  PrayerSchedule schedule = makkah(CalculationMethod::UmmAlQura);
  for (auto _ : state) {
    for (uint8_t month = 1; month <= 12; ++month) {
      for (uint8_t day = 1; day <= 28; ++day) {
        schedule.date = {2024, month, day};
        auto times = calculate_schedule(schedule, clock);
        benchmark::DoNotOptimize(times);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 12 * 28);
}
BENCHMARK(BM_CalculateScheduleYear);

void BM_GregorianToHijri(benchmark::State& state) {
  CalendarDate date{2024, 3, 11};
  for (auto _ : state) {
    benchmark::DoNotOptimize(date);
    benchmark::DoNotOptimize(gregorian_to_hijri(date));
  }
}
BENCHMARK(BM_GregorianToHijri);

}  // namespace

BENCHMARK_MAIN();
