// Velkoran Zu actors: sounds placed at an actor and heard from the camera.
// A tracked sound (kept or looped) stays with its actor: each frame it
// follows the actor, stops when the actor leaves its distance and, when
// looped, starts again when the actor comes back.
#include "zu_actor.h"

#include "zu_base.h"
#include "zu_sound.h"
#include "zu_str.h"

namespace {

constexpr int keepvoice = 2;
constexpr int loop = 4;

enum { soundnone, soundwaiting, soundplaying };

// Squared distances, so that no root is taken per actor and frame; exactly
// at the distance counts as out of range.
bool inrange(const zu_tbase *base, const zu_tactor *actor, float distance)
{
    float dx = actor->pos[0] - base->camerapos[0];
    float dy = actor->pos[1] - base->camerapos[1];
    float dz = actor->pos[2] - base->camerapos[2];
    return dx * dx + dy * dy + dz * dz < distance * distance;
}

int play(const zu_tbase *base, const zu_tactor *actor, const char *name, int volume, int pitch, float distance,
         int flags)
{
    return zu_sound_play3d(name, base->camerapos[0], base->camerapos[1], base->camerapos[2], base->cameraang[0],
                           base->cameraang[1], base->cameraang[2], actor->pos[0], actor->pos[1], actor->pos[2], volume,
                           pitch, distance, flags);
}

} // namespace

int zu_actor_playsound(zu_tbase *base, zu_tactor *actor, const char *name, int volume, int pitch, float distance,
                       int flags)
{
    if (base == nullptr || actor == nullptr || name == nullptr || name[0] == 0) return 0;
    bool tracked = (flags & (keepvoice | loop)) != 0;
    if (tracked) {
        zu_actor_stopsound(actor);
        zu_str_copy(actor->soundname, name);
        actor->soundvolume = volume;
        actor->sounddistance = distance;
        actor->soundpitch = pitch;
        actor->soundflags = flags;
    }
    if (inrange(base, actor, distance)) {
        int voice = play(base, actor, name, volume, pitch, distance, flags);
        if (!tracked) return 0;
        actor->voice = voice;
        if (voice != -1) {
            actor->soundstate = soundplaying;
            return 0;
        }
    } else if (!tracked)
        return 0;
    actor->soundstate = (flags & loop) != 0 ? soundwaiting : soundnone;
    return 0;
}

int zu_actor_updatesound(zu_tactor *actor, int volume, int pitch, float distance)
{
    if (actor == nullptr) return 0;
    actor->soundvolume = volume;
    actor->soundpitch = pitch;
    actor->sounddistance = distance;
    return 0;
}

int zu_actor_stopsound(zu_tactor *actor)
{
    if (actor == nullptr) return -1;
    if (actor->soundstate == soundplaying) zu_sound_stop(actor->voice);
    actor->soundstate = soundnone;
    return 0;
}

int zu_actor_getsoundstate(zu_tactor *actor) { return actor->soundstate; }

void zu_actor_managesound(zu_tbase *base, zu_tactor *actor)
{
    if (base == nullptr || actor == nullptr) return;
    switch (actor->soundstate) {
    case soundwaiting:
        if (inrange(base, actor, actor->sounddistance)) {
            actor->voice = play(base, actor, actor->soundname, actor->soundvolume, actor->soundpitch,
                                actor->sounddistance, actor->soundflags);
            if (actor->voice != -1) actor->soundstate = soundplaying;
        }
        break;
    case soundplaying:
        // A voice that ended (played out, or stopped with every other) is
        // free for other sounds: moving or stopping it would hit theirs.
        if (zu_sound_getstate(actor->voice) == 0) {
            actor->soundstate = soundnone;
            break;
        }
        if (inrange(base, actor, actor->sounddistance))
            zu_sound_update3d(actor->voice, base->camerapos[0], base->camerapos[1], base->camerapos[2],
                              base->cameraang[0], base->cameraang[1], base->cameraang[2], actor->pos[0], actor->pos[1],
                              actor->pos[2], actor->soundvolume, actor->soundpitch, actor->sounddistance);
        else {
            zu_sound_stop(actor->voice);
            actor->soundstate = (actor->soundflags & loop) != 0 ? soundwaiting : soundnone;
        }
        break;
    default:
        break;
    }
}
