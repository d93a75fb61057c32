// Velkoran Zu virtual-file packs: one file holding many named files. A
// mounted pack's files open by name through the file layer (after memory
// files, before the disk, reading only). Stored as an FVRT chunk (VERS,
// FILE with the files' bytes back to back, SARR name table with sizes and
// offsets); an older directory form is still read. A pack may sit at the
// end of a host file, followed by its start as an int32 (mounted with -1).
#pragma once

#include "zu_types.h"

struct zu_twex;
struct zu_txarray;
struct zu_tstringarray;

// A mounted pack, a cell of the list of mounted packs.
struct zu_tfilevirtual {
    char *name; // owned copy of the pack's file name
    void *parentclass;
    zu_tdeleteparentclass deleteparentclass;
    zu_tstringarray *names; // user value: size; user id: absolute offset in the pack's file
    int32_t handle;
};

// The builder: one pack at a time, from createopen to createclose.
struct tfilevirtualmake {
    zu_tstringarray *names;
    int32_t handle;
    int32_t offset; // from the pack's start, of the next file's bytes
    tstr name;      // the pack being built
    int32_t failed; // a write failed: the old pack is kept
};

extern zu_txarray *filevirtual_txarray;
extern tfilevirtualmake ptr_tfilevirtualmake;

int zu_filevirtual_ginstall(zu_twex *wexclass);

void zu_filevirtual_install(void);
void zu_filevirtual_uninstall(void);
// offset 0 for a pack file of its own, -1 for a pack at the end of a host.
zu_tfilevirtual *zu_filevirtual_insert(const char *name, int offset);
void zu_filevirtual_delete(zu_tfilevirtual *pack);
zu_tfilevirtual *zu_filevirtual_getnamedfilevirtual(const char *name);
int zu_filevirtual_getnbfilevirtual(void);
zu_tfilevirtual *zu_filevirtual_getindexedfilevirtual(int index);
// The first pack in mount order that holds name; index receives the file's
// index in that pack (0 when none).
zu_tfilevirtual *zu_filevirtual_findfile(const char *name, int *index);
char *zu_filevirtual_getname(zu_tfilevirtual *pack);
int zu_filevirtual_gethandle(zu_tfilevirtual *pack);
void zu_filevirtual_sethandle(zu_tfilevirtual *pack, int handle);
void *zu_filevirtual_getparentclass(zu_tfilevirtual *pack);
void zu_filevirtual_setparentclass(zu_tfilevirtual *pack, void *parentclass, zu_tdeleteparentclass deleteparentclass);
int zu_filevirtual_getnbfile(zu_tfilevirtual *pack);
char *zu_filevirtual_getfilename(zu_tfilevirtual *pack, int index);
int zu_filevirtual_getnamedfile(zu_tfilevirtual *pack, const char *name);
int zu_filevirtual_getfileoffset(zu_tfilevirtual *pack, int index);
int zu_filevirtual_getfilesize(zu_tfilevirtual *pack, int index);

void zu_filevirtual_createopen(const char *packname);
int zu_filevirtual_createaddfile(const char *source, const char *storedname);
int zu_filevirtual_createadddirectory(const char *directory, const char *packdirectory, int first, int count);
int zu_filevirtual_createaddpackfile(const char *source, const char *storedname, int method, const char *password,
                                     int cryptmode);
int zu_filevirtual_createaddpackdirectory(const char *directory, const char *packdirectory, int method,
                                          const char *password, int cryptmode, int first, int count);
void zu_filevirtual_createclose(void);
int zu_filevirtual_createadddirectorysort(const char *a, const char *b);

// The pack a file holds, mounted as extract reads it: from 0 for a "dat"
// file, else from where its trailer says (an attached pack); a file that
// is a pack of its own (an FVRT chunk at 0, as the build writes the demo's
// "dsk") is read from 0. Null when it holds none.
zu_tfilevirtual *zu_filevirtual_insertfile(const char *packname);
// Names that would leave the current folder (absolute, drive prefix, "..")
// are refused and reported.
void zu_filevirtual_extract(const char *packname);
void zu_filevirtual_attach(const char *packname, const char *hostname);
