/* Preloaded into kiv-host by bench/startup_bench.sh: appends each statement the program hands
 * SQLite to prepare (one a line, line breaks made blanks) to the file named by
 * KIV_STATEMENT_LIST, for the start-up yardstick to run the same statements. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;
typedef int (*PrepareV3)(sqlite3*, const char*, int, unsigned, sqlite3_stmt**, const char**);
typedef int (*PrepareV2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);

/* The statement SQLite read, from `sql` up to `tail`; nothing for a failed preparation or a
 * part without a statement. */
static void note(const char* sql, const char* tail, sqlite3_stmt* st, int rc) {
    const char* path = getenv("KIV_STATEMENT_LIST");
    if (!path || rc != 0 || !st || !tail) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    for (const char* c = sql; c < tail; ++c) fputc(*c == '\n' || *c == '\r' ? ' ' : *c, f);
    fputc('\n', f);
    fclose(f);
}

int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned flags,
                       sqlite3_stmt** st, const char** tail) {
    static PrepareV3 real;
    if (!real) real = (PrepareV3)dlsym(RTLD_NEXT, "sqlite3_prepare_v3");
    const char* end = NULL;
    const int rc = real(db, sql, bytes, flags, st, &end);
    if (tail) *tail = end;
    note(sql, end, st ? *st : NULL, rc);
    return rc;
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** st,
                       const char** tail) {
    static PrepareV2 real;
    if (!real) real = (PrepareV2)dlsym(RTLD_NEXT, "sqlite3_prepare_v2");
    const char* end = NULL;
    const int rc = real(db, sql, bytes, st, &end);
    if (tail) *tail = end;
    note(sql, end, st ? *st : NULL, rc);
    return rc;
}
