// The floor of the idle figures: nothing but a 1 ms pause, over and over,
// as the message loop pauses when its queue is empty.
#include <time.h>

int main() {
  const timespec ms{0, 1000000};
  for (;;) nanosleep(&ms, nullptr);
}
