// The floor of idling: a loop that does nothing but sleep 1 ms, as the
// message loop's wait does. Runs until it is killed.
#include <time.h>

int main() {
  const timespec ms{0, 1000000};
  for (;;) nanosleep(&ms, nullptr);
}
