// The host programs' own words on the command line, once the platform has
// taken its options (--resources, --documents, --screen): "--help" asks for
// the usage, and any other word that starts with "--" is a usage error
// rather than a word of the command line the program hands on.
#pragma once

#include <cstdio>
#include <cstring>

// -1 when the program runs; otherwise the status it ends with, having said
// why: 0 after --help (the usage on standard output), 2 after an unknown
// option (one line and the usage's first line on standard error).
inline int zu_program_options(int argc, char **argv, const char *program, const char *usage)
{
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (a == nullptr || strncmp(a, "--", 2) != 0) continue;
        if (strcmp(a, "--help") == 0) {
            fputs(usage, stdout);
            fflush(stdout);
            return 0;
        }
        const char *end = strchr(usage, '\n');
        int first = end != nullptr ? (int)(end - usage) : (int)strlen(usage);
        fprintf(stderr, "%s: unknown option %.200s (--help lists the options)\n%.*s\n", program, a, first, usage);
        fflush(stderr);
        return 2;
    }
    return -1;
}
