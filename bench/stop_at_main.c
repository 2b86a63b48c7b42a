/* Preloaded into a dynamically linked program, ends it with status 0 just
 * where its main would begin: after the loader has mapped and relocated it
 * and its static constructors have run. Timing a program with and without
 * this library splits its start-up into what comes before main and main. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <unistd.h>

typedef int (*main_fn)(int, char **, char **);
typedef int (*start_main_fn)(main_fn, int, char **, void (*)(void), void (*)(void),
                             void (*)(void), void *);

static int exit_instead_of_main(int argc, char **argv, char **envp) {
  (void)argc;
  (void)argv;
  (void)envp;
  _exit(0);
}

int __libc_start_main(main_fn main, int argc, char **argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void *stack_end) {
  (void)main;
  start_main_fn next = (start_main_fn)dlsym(RTLD_NEXT, "__libc_start_main");
  if (!next) _exit(127);
  return next(exit_instead_of_main, argc, argv, init, fini, rtld_fini, stack_end);
}
