/* The far end of the serial benchmark: opens a pseudo-terminal, starts the program under
 * test on its slave side, sends 1 MiB through the master and reads it back, keeping at most
 * WINDOW bytes on their way (the echo's receive buffer holds 16384), and prints the seconds
 * from the first byte sent to the last one back.
 *
 *   pty_loop [--ready] [--stdio] COMMAND ARGS...
 *     @TTY@ in an argument is replaced by the slave's path
 *     --stdio   the command's standard input and output are the slave (in raw mode)
 *     --ready   wait for one byte from the command before the clock starts
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { TOTAL = 1 << 20, WINDOW = 8192, CHUNK = 4096 };

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    int ready = 0, stdio = 0, first = 1;
    for (; first < argc && strncmp(argv[first], "--", 2) == 0; ++first) {
        if (strcmp(argv[first], "--ready") == 0) ready = 1;
        else if (strcmp(argv[first], "--stdio") == 0) stdio = 1;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: pty_loop [--ready] [--stdio] COMMAND ARGS...\n");
        return 2;
    }
    int master, slave;
    char name[128];
    struct termios raw;
    if (openpty(&master, &slave, name, NULL, NULL) != 0) return perror("openpty"), 1;
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    tcsetattr(slave, TCSANOW, &raw);
    char** args = calloc((size_t)(argc - first + 1), sizeof *args);
    for (int i = first; i < argc; ++i) {
        char* at = strstr(argv[i], "@TTY@");
        if (at == NULL) {
            args[i - first] = argv[i];
            continue;
        }
        char* s = malloc(strlen(argv[i]) + strlen(name) + 1);
        sprintf(s, "%.*s%s%s", (int)(at - argv[i]), argv[i], name, at + 5);
        args[i - first] = s;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        if (stdio) {
            dup2(slave, 0);
            dup2(slave, 1);
        }
        close(slave);
        execvp(args[0], args);
        _exit(127);
    }
    unsigned char* out = malloc(TOTAL);
    unsigned char* back = malloc(TOTAL);
    for (int i = 0; i < TOTAL; ++i) out[i] = (unsigned char)(i * 7 + 3);
    fcntl(master, F_SETFL, O_NONBLOCK);
    if (ready) {
        struct pollfd p = {master, POLLIN, 0};
        unsigned char c;
        while (poll(&p, 1, 20000) == 1 && read(master, &c, 1) != 1) {
        }
    }
    size_t sent = 0, got = 0;
    double start = now();
    while (got < TOTAL) {
        struct pollfd p = {master, POLLIN, 0};
        if (sent < TOTAL && sent - got < WINDOW) p.events |= POLLOUT;
        if (poll(&p, 1, 10000) <= 0) {
            fprintf(stderr, "pty_loop: stalled after %zu sent, %zu back\n", sent, got);
            break;
        }
        if (p.revents & POLLOUT) {
            size_t n = TOTAL - sent;
            if (n > CHUNK) n = CHUNK;
            if (n > WINDOW - (sent - got)) n = WINDOW - (sent - got);
            ssize_t k = write(master, out + sent, n);
            if (k > 0) sent += (size_t)k;
        }
        if (p.revents & POLLIN) {
            ssize_t k = read(master, back + got, TOTAL - got);
            if (k > 0) got += (size_t)k;
        }
    }
    double seconds = now() - start;
    int same = got == TOTAL && memcmp(out, back, TOTAL) == 0;
    if (stdio) kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    if (!same) {
        fprintf(stderr, "pty_loop: the bytes came back wrong (%zu of %d)\n", got, TOTAL);
        return 1;
    }
    printf("%.4f\n", seconds);
    return 0;
}
