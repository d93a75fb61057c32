// Velkoran Zu network wrapper: connections by handle over the driver's
// network calls, transfers that try once or wait until they happen, typed
// values in little-endian order, length-prefixed strings and data blocks
// packed on the way. On the device every driver network call fails, so
// every transfer here returns 0.
#pragma once

#include "zu_types.h"

struct zu_twex;

// The driver calls the wrapper goes through. They are the driver's own
// unless replaced, which lets a stand-in peer take the driver's place.
struct tnetworkdriver {
    void (*install)(void);
    void (*uninstall)(void);
    int (*isenabled)(void);
    void *(*serverconnect)(const char *address);
    void *(*clientconnect)(const char *address);
    void (*disconnect)(void *connection);
    int (*read)(void *connection, void *buffer, int count);
    int (*write)(void *connection, const void *buffer, int count);
    int (*getstatus)(void *connection);
    void (*sleep)(int ms);
};

struct tnetwork {
    tnetworkdriver driver;
};

extern tnetwork ptr_tnetwork;

// Replaces the driver calls; null restores the driver's own.
void zu_network_setdriver(const tnetworkdriver *calls);

int zu_network_ginstall(zu_twex *wexclass);
void zu_network_install(void);
void zu_network_uninstall(void);
int zu_network_isenabled(void);
void *zu_network_serverconnect(const char *address);
void *zu_network_clientconnect(const char *address);
void zu_network_disconnect(void *handle);
int zu_network_getstatus(void *handle);
int zu_network_read(void *handle, void *buffer, int size, int block);
int zu_network_write(void *handle, const void *buffer, int size, int block);
int zu_network_readdata(void *handle, int packedsize, int size, void *pointer, int pack, int block);
int zu_network_writedata(void *handle, int size, const void *pointer, int pack, int block);
int zu_network_readint8(void *handle, int *value, int block);
int zu_network_writeint8(void *handle, int value, int block);
int zu_network_readuint8(void *handle, int *value, int block);
int zu_network_readint16(void *handle, int *value, int block);
int zu_network_writeint16(void *handle, int value, int block);
int zu_network_readuint16(void *handle, int *value, int block);
int zu_network_readint(void *handle, int *value, int block);
int zu_network_writeint(void *handle, int value, int block);
int zu_network_readfloat(void *handle, float *value, int block);
int zu_network_writefloat(void *handle, float value, int block);
int zu_network_readlong(void *handle, uint32_t *value, int block);
int zu_network_writelong(void *handle, uint32_t value, int block);
int zu_network_readvoid(void *handle, void **value, int block);
int zu_network_writevoid(void *handle, void *value, int block);
int zu_network_readstring(void *handle, char *value, int block);
int zu_network_writestring(void *handle, const char *value, int block);
