/* A controller that merges correctly and writes as fast as it can: it keeps every key of the
 * state file (it changes its own counter in place, never rebuilds the text), stops writing the
 * moment it reads the person's pause, and takes the run back deliberately, keeping the overlay's
 * hold mark, once it has logged that pause. It never sleeps: between each read and its write it
 * works for WORK_US microseconds (the agent deciding, a slower language's parse), so most of its
 * writes are made from a text read before the overlay's last write: the race the pause must
 * survive. It does not read again before the rename, as a careless controller does not.
 *
 * Usage: wp-merging-controller STATE_FILE LOG_FILE WORK_US
 * The state file must begin with {"controller_writes":"0000000000", and hold the overlay's
 * compact JSON. Each pause seen is logged once, as its hold mark on a line of its own.
 * Runs until killed. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char kCounter[] = "{\"controller_writes\":\"";
enum { kCounterDigits = 10 };

static size_t readAll(const char* path, char* buf, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  for (;;) {
    ssize_t n = read(fd, buf + done, size - 1 - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  close(fd);
  buf[done] = '\0';
  return done;
}

static int writeAll(const char* tmp, const char* path, const char* text, size_t len) {
  int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, text + done, len - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  close(fd);
  return done == len ? rename(tmp, path) : -1;
}

/* The text of the member's value after "key": up to the next ',' or '}'. */
static int memberValue(const char* text, const char* key, char* out, size_t size) {
  const char* at = strstr(text, key);
  if (at == NULL) return 0;
  at += strlen(key);
  size_t n = strcspn(at, ",}");
  if (n >= size) n = size - 1;
  memcpy(out, at, n);
  out[n] = '\0';
  return 1;
}

/* Busy for that many microseconds, never sleeping. */
static void work(long us) {
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  do {
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) * 1000000L + (now.tv_nsec - start.tv_nsec) / 1000L < us);
}

/* Replaces the first occurrence of from by to, of the same length, in place. */
static int replaceSame(char* text, const char* from, const char* to) {
  char* at = strstr(text, from);
  if (at == NULL) return 0;
  memcpy(at, to, strlen(to));
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const char* path = argv[1];
  const long workUs = atol(argv[3]);
  FILE* log = fopen(argv[2], "a");
  if (log == NULL) return 2;
  char tmp[4096];
  snprintf(tmp, sizeof tmp, "%s.controller", path);
  static char text[1 << 16];
  char lastMark[64] = "";
  for (unsigned long n = 1;; ++n) {
    size_t len = readAll(path, text, sizeof text);
    if (len == 0 || strncmp(text, kCounter, sizeof kCounter - 1) != 0) continue;
    char mark[64] = "";
    memberValue(text, "\"human_hold_at\":", mark, sizeof mark);
    if (strstr(text, "\"state\":\"paused\"") != NULL && strstr(text, "\"paused_by\":\"human_hold\"") != NULL) {
      if (strcmp(mark, lastMark) != 0) {
        fprintf(log, "%s\n", mark);
        fflush(log);
        strcpy(lastMark, mark);
      }
      /* The agent has stopped; it decides to go on, keeping the mark it read. */
      replaceSame(text, "\"state\":\"paused\"", "\"state\":\"active\"");
      replaceSame(text, "\"paused_by\":\"human_hold\"", "\"paused_by\":\"controller\"");
      writeAll(tmp, path, text, len);
      continue;
    }
    if (strstr(text, "\"state\":\"paused\"") != NULL) continue; /* paused otherwise: no writes */
    /* Working: its own key changed, every other key kept as read. */
    work(workUs);
    char digits[kCounterDigits + 1];
    snprintf(digits, sizeof digits, "%0*lu", kCounterDigits, n % 10000000000ul);
    memcpy(text + sizeof kCounter - 1, digits, kCounterDigits);
    writeAll(tmp, path, text, len);
  }
}
