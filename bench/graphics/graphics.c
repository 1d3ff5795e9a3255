/* The graphics benchmarks in C over a plain 640 x 480 byte buffer: the same drawing as the
 * kqasm programs beside this file, written the way a C programmer would write it.
 *   graphics WORKLOAD      fill | paint | lines | circles | getput
 * Prints a checksum of the buffer, so the work cannot be optimised away. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Runs one drawing workload, chosen by the first argument, on a global one-byte-per-pixel buffer
   and prints a checksum of the result. Lines and circles plot through a clipped pixel writer,
   while bars, flood fills and block transfers write rows directly and rely on coordinates inside
   the buffer. The buffer starts zeroed, so the picture depends on the workload alone. */
enum { W = 640, H = 480 };
static uint8_t fb[W * H];

static void pixel(int x, int y, uint8_t c) {
    if (x >= 0 && x < W && y >= 0 && y < H) fb[y * W + x] = c;
}

/* Both corners are included and nothing is clipped, so the caller must keep x0 <= x1 and all
   coordinates inside the buffer. */
static void bar(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y) memset(fb + y * W + x0, c, (size_t)(x1 - x0 + 1));
}

static void line(int x0, int y0, int x1, int y1, uint8_t c) {
    int dx = abs(x1 - x0), dy = -abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        pixel(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        /* Both tests use the error from before either step, so one pass can move diagonally. From
           (0,0) to (2,1) err starts at 1: e2 = 2 passes both tests and gives (1,1), then e2 = 4
           passes only the first and gives (2,1). */
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

static void circle(int cx, int cy, int r, uint8_t c) {
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        pixel(cx + x, cy + y, c), pixel(cx - x, cy + y, c), pixel(cx + x, cy - y, c), pixel(cx - x, cy - y, c);
        pixel(cx + y, cy + x, c), pixel(cx - y, cy + x, c), pixel(cx + y, cy - x, c), pixel(cx - y, cy - x, c);
        ++y;
        /* x shrinks only once err reaches 0, and the sum uses the reduced x. A radius of 3 gives
           (3,0), (3,1), (2,2), mirrored eight ways. */
        if (err < 0) err += 2 * y + 1;
        else --x, err += 2 * (y - x) + 1;
    }
}

/* Span flood fill up to a border colour, with an explicit stack. */
static struct { int16_t x, y; } stack[W * H];
static void paint(int sx, int sy, uint8_t fill, uint8_t border) {
    int top = 0;
    stack[top].x = (int16_t)sx, stack[top++].y = (int16_t)sy;
    while (top > 0) {
        --top;
        int x = stack[top].x, y = stack[top].y;
        uint8_t* row = fb + y * W;
        /* An earlier span may have filled this seed since it was pushed. A start pixel already in
           the fill colour also ends here. */
        if (row[x] == border || row[x] == fill) continue;
        int l = x, r = x;
        while (l > 0 && row[l - 1] != border && row[l - 1] != fill) --l;
        while (r < W - 1 && row[r + 1] != border && row[r + 1] != fill) ++r;
        memset(row + l, fill, (size_t)(r - l + 1));
        for (int ny = y - 1; ny <= y + 1; ny += 2) {
            if (ny < 0 || ny >= H) continue;
            uint8_t* nrow = fb + ny * W;
            int in = 0;
            for (int i = l; i <= r; ++i) {
                int open = nrow[i] != border && nrow[i] != fill;
                /* Only the first open pixel of each run is pushed; popping it widens the span both
                   ways again. */
                if (open && !in) stack[top].x = (int16_t)i, stack[top++].y = (int16_t)ny;
                in = open;
            }
        }
    }
}

static uint8_t block[64 * 64];

int main(int argc, char** argv) {
    char const* w = argc > 1 ? argv[1] : "";
    if (!strcmp(w, "fill")) {
        for (int i = 1; i <= 2000; ++i) bar(0, 0, 639, 479, (uint8_t)(i & 15));
    } else if (!strcmp(w, "paint")) {
        line(19, 39, 620, 39, 15), line(19, 440, 620, 440, 15), line(19, 39, 19, 440, 15), line(620, 39, 620, 440, 15);
        /* The colour alternates between 2 and 1, because repeating one would stop at the first
           seed. */
        for (int i = 1; i <= 300; ++i) paint(300, 240, (uint8_t)(1 + (i & 1)), 15);
    } else if (!strcmp(w, "lines")) {
        int x1 = 0, y1 = 0, x2 = 320, y2 = 240;
        for (int r = 0; r < 10; ++r)
            for (int i = 1; i <= 10000; ++i) {
                x1 = (x1 + 37) & 511, y1 = (y1 + 91) & 255, x2 = (x2 + 53) & 511, y2 = (y2 + 29) & 255;
                line(x1 + 64, y1 + 112, x2 + 64, y2 + 112, (uint8_t)(i & 15));
            }
    } else if (!strcmp(w, "circles")) {
        int cx = 0, cy = 0, rad = 0;
        for (int r = 0; r < 20; ++r)
            for (int i = 1; i <= 1000; ++i) {
                /* Centres reach x = 575 and radii 127, so some circles cross the edge and need the
                   clipping in pixel. */
                cx = (cx + 37) & 511, cy = (cy + 91) & 255, rad = (rad + 7) & 127;
                circle(cx + 64, cy + 112, rad, (uint8_t)(i & 15));
            }
    } else if (!strcmp(w, "getput")) {
        for (int i = 0; i < W * H; ++i) fb[i] = (uint8_t)((i * 7 + i / W) & 15);
        for (int y = 0; y < 64; ++y) memcpy(block + y * 64, fb + y * W, 64);
        int x = 0, y = 0;
        for (int i = 1; i <= 100000; ++i) {
            /* The block's far corner is at most (574, 318), so the XOR loop needs no clipping. */
            x = (x + 37) & 511, y = (y + 91) & 255;
            for (int r = 0; r < 64; ++r) {
                uint8_t* d = fb + (y + r) * W + x;
                uint8_t const* s = block + r * 64;
                for (int c = 0; c < 64; ++c) d[c] ^= s[c];
            }
        }
    } else {
        fprintf(stderr, "usage: graphics fill|paint|lines|circles|getput\n");
        return 2;
    }
    unsigned long sum = 0;
    for (int i = 0; i < W * H; ++i) sum = sum * 31 + fb[i];
    printf("%lu\n", sum);
    return 0;
}
