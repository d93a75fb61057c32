// Velkoran Zu keyed scrambler: hides the bytes of packed files behind a
// text key. Obfuscation only: it carries no check value and protects
// nothing from a determined reader.
#pragma once

#include "zu_types.h"

struct zu_twex;

// Modes: 0 none, 1 the same key both ways, 2 a private key one way and the
// public key derived from it the other.
int zu_crypt_ginstall(zu_twex *wexclass);
void zu_crypt_encrypt(int length, void *buffer, const char *key, int mode);
int zu_crypt_decrypt(int length, void *buffer, const char *key, int mode);
void zu_crypt_generatepublickey(const char *key, char *out, int mode);
