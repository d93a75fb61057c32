// Velkoran Zu sounds: the record's getters.
#include "zu_sound.h"

int zu_sound_getstereo(const zu_tsound *sound) { return sound != nullptr && sound->stereo ? 1 : 0; }
int zu_sound_getsize(const zu_tsound *sound) { return sound != nullptr ? sound->size : 0; }
int zu_sound_getfreq(const zu_tsound *sound) { return sound != nullptr ? sound->freq : 0; }
void *zu_sound_getbuffer(const zu_tsound *sound) { return sound != nullptr ? sound->buffer : nullptr; }
