#include "platform/processor_count.h"

#include <cerrno>
#include <sched.h>

int DetectProcessorCount() {
  // Count the affinity mask rather than the machine's processors: in a container or under
  // taskset, threads beyond the allowed CPUs would only queue behind each other. The mask
  // grows until the kernel accepts it, for machines with more than the default 1024 CPUs.
  for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) return -1;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return count > 0 ? count : -1;
    }
    const int err = errno;
    CPU_FREE(set);
    if (err != EINVAL) return -1;
  }
  return -1;
}
