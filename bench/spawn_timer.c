/* Times programs started straight from here (posix_spawn, no shell between),
 * alternating them round after round, and prints for each the median wall
 * time from spawn to reaped, the median CPU time (user and system, from the
 * child's rusage) and the median number of minor page faults.
 *
 *   spawn_timer ROUNDS NAME PRELOAD PROGRAM [NAME PRELOAD PROGRAM ...]
 *
 * PRELOAD is a library put in LD_PRELOAD for that program, or "-" for none.
 * Each program runs without arguments, in the current environment, with its
 * output sent to /dev/null; one warm run of each is not counted. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

struct subject {
  const char *name;
  const char *program;
  char **env;
  double *wall, *cpu, *faults;
};

static int by_value(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static double median(double *v, int n) {
  qsort(v, (size_t)n, sizeof *v, by_value);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* The environment without LD_PRELOAD, with PRELOAD's if one is given. */
static char **environment_for(const char *preload) {
  size_t n = 0;
  while (environ[n]) n++;
  char **env = calloc(n + 2, sizeof *env);
  if (!env) return NULL;
  size_t k = 0;
  for (size_t i = 0; i < n; i++)
    if (strncmp(environ[i], "LD_PRELOAD=", 11) != 0) env[k++] = environ[i];
  if (strcmp(preload, "-") != 0) {
    size_t len = strlen(preload) + sizeof "LD_PRELOAD=";
    char *entry = malloc(len);
    if (!entry) return NULL;
    snprintf(entry, len, "LD_PRELOAD=%s", preload);
    env[k++] = entry;
  }
  return env;
}

/* One run; returns 0 and fills the figures, or -1 if it could not be run or
 * did not exit with 0. */
static int run_once(const struct subject *s, double *wall, double *cpu, double *faults) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char *argv[] = {(char *)s->program, NULL};
  struct timespec t0, t1;
  pid_t pid;
  int status;
  struct rusage ru;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int rc = posix_spawn(&pid, s->program, &actions, NULL, argv, s->env);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  *wall = (double)(t1.tv_sec - t0.tv_sec) * 1e3 + (double)(t1.tv_nsec - t0.tv_nsec) / 1e6;
  *cpu = (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
         (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
  *faults = (double)ru.ru_minflt;
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    fprintf(stderr, "usage: spawn_timer ROUNDS NAME PRELOAD|- PROGRAM [NAME PRELOAD|- PROGRAM ...]\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  if (rounds < 1) {
    fprintf(stderr, "spawn_timer: ROUNDS must be at least 1\n");
    return 2;
  }
  int count = (argc - 2) / 3;
  struct subject *subjects = calloc((size_t)count, sizeof *subjects);
  if (!subjects) return 1;
  for (int i = 0; i < count; i++) {
    struct subject *s = &subjects[i];
    s->name = argv[2 + 3 * i];
    s->program = argv[4 + 3 * i];
    s->env = environment_for(argv[3 + 3 * i]);
    s->wall = calloc((size_t)rounds, sizeof(double));
    s->cpu = calloc((size_t)rounds, sizeof(double));
    s->faults = calloc((size_t)rounds, sizeof(double));
    if (!s->env || !s->wall || !s->cpu || !s->faults) return 1;
  }
  for (int r = -1; r < rounds; r++) {
    for (int i = 0; i < count; i++) {
      struct subject *s = &subjects[i];
      double w, c, f;
      if (run_once(s, &w, &c, &f) != 0) {
        fprintf(stderr, "spawn_timer: %s (%s) could not be run or did not exit with 0\n", s->name,
                s->program);
        return 1;
      }
      if (r >= 0) {
        s->wall[r] = w;
        s->cpu[r] = c;
        s->faults[r] = f;
      }
    }
  }
  printf("| program | wall | CPU | minor faults |\n|---|---:|---:|---:|\n");
  for (int i = 0; i < count; i++) {
    struct subject *s = &subjects[i];
    printf("| %s | %.3f ms | %.3f ms | %.0f |\n", s->name, median(s->wall, rounds),
           median(s->cpu, rounds), median(s->faults, rounds));
  }
  printf("(medians of %d alternating rounds)\n", rounds);
  return 0;
}
