// Reads mono signed 16-bit little-endian samples (the machine's own order) from standard input and
// prints one line per 100 ms of them: the wall-clock moment the window was read (ms since 1970),
// its RMS level, the level of each tone asked for (its amplitude as an RMS, by the Goertzel
// filter), so that tones that sound together can still be told apart, and the share of the window
// that sounds. The adhan desktop test reads a sound server's monitor through it. The moment is when
// the samples arrived, so a sound is never dated earlier than it was heard.
// A stretch the player skipped reaches the monitor as the sink's silence, exact zeros; the share
// leaves out every run of zeros of a millisecond or more (a tone crosses zero in a sample or two),
// so that what sounds in the rest of the window can be judged on its own.
//   level-trace RATE [HZ...]
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define MAX_TONES 8

static double tone_level(const int16_t* samples, size_t n, double hz, long rate) {
  const double pi = 3.14159265358979323846;
  double coefficient = 2.0 * cos(2.0 * pi * hz / (double)rate);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; ++i) {
    double s0 = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  if (power < 0) power = 0;
  return sqrt(power) * 2.0 / (double)n / sqrt(2.0);
}

int main(int argc, char** argv) {
  long rate = argc > 1 ? strtol(argv[1], NULL, 10) : 0;
  int tones = argc - 2;
  if (rate < 100 || rate > 384000 || tones > MAX_TONES) {
    fprintf(stderr, "usage: level-trace RATE [HZ...] (RATE 100 to 384000, at most %d tones)\n",
            MAX_TONES);
    return 2;
  }
  double hz[MAX_TONES];
  for (int t = 0; t < tones; ++t) hz[t] = strtod(argv[2 + t], NULL);
  size_t n = (size_t)(rate / 10);
  size_t silent_run = (size_t)(rate / 1000);
  int16_t* samples = malloc(n * sizeof *samples);
  if (samples == NULL) return 1;
  setvbuf(stdout, NULL, _IOLBF, 0);
  while (fread(samples, sizeof *samples, n, stdin) == n) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    double sum = 0;
    size_t zeros = 0, silent = 0;
    for (size_t i = 0; i < n; ++i) {
      sum += (double)samples[i] * samples[i];
      if (samples[i] == 0) {
        ++zeros;
      } else {
        if (zeros >= silent_run) silent += zeros;
        zeros = 0;
      }
    }
    if (zeros >= silent_run) silent += zeros;
    printf("%lld %.1f", (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000,
           sqrt(sum / (double)n));
    for (int t = 0; t < tones; ++t) printf(" %.1f", tone_level(samples, n, hz[t], rate));
    printf(" %.3f\n", (double)(n - silent) / (double)n);
  }
  free(samples);
  return 0;
}
