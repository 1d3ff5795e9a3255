/* The same work in C stdio: the lines the BASIC program writes ("LINE", the number between
   blanks, CR LF, and the closing Ctrl-Z), read back line by line, lengths summed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    int n = argc > 1 ? atoi(argv[1]) : 200000;
    const char *fn = "FILEIO-C.TXT";
    FILE *f = fopen(fn, "wb");
    if (!f) return 1;
    for (int i = 1; i <= n; i++) fprintf(f, "LINE %d \r\n", i);
    fputc(26, f);
    fclose(f);
    long c = 0;
    char l[256];
    f = fopen(fn, "rb");
    if (!f) return 1;
    while (fgets(l, sizeof l, f)) {
        size_t len = strcspn(l, "\r\n\x1a");
        if (len == 0 && l[0] == 26) break;
        c += (long)len;
    }
    fclose(f);
    printf("%ld\n", c);
    return 0;
}
