// The C library generator behind the random seeds (Space) and random choices is seeded once
// at start-up from the clock, so two starts do not draw the same numbers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "app/application.h"

namespace {
// The first draw of a fresh process (a new start of the program) after the start-up seeding.
int FirstDrawOfANewProcess() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    SeedRandomFromClock();
    const int draw = std::rand();
    const ssize_t written = write(fds[1], &draw, sizeof draw);
    _exit(written == sizeof draw ? 0 : 1);
  }
  close(fds[1]);
  int draw = -1;
  if (read(fds[0], &draw, sizeof draw) != sizeof draw) draw = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return draw;
}
}  // namespace

TEST(StartUpSeed, EveryStartDrawsOtherRandomNumbers) {
  std::set<int> draws;
  for (int i = 0; i < 5; ++i) draws.insert(FirstDrawOfANewProcess());
  EXPECT_EQ(draws.count(-1), 0u);
  EXPECT_EQ(draws.size(), 5u) << "the same first draw after two starts";
  // Without any seeding the first draw is always this one.
  std::srand(1);
  const int unseeded = std::rand();
  EXPECT_EQ(draws.count(unseeded), 0u);
}
