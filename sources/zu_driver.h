// Velkoran Zu driver: the one boundary between the engine and the device.
// zu_driver.cpp holds the platform-independent life cycle and the script
// bindings; the device implementation of every other operation is
// zu_driver_iphone.cpp (screen, present and input pump in
// zu_driver_iphone_screen.cpp).
#pragma once

#include "zu_driver_transform.h"
#include "zu_types.h"

#include <atomic>
#include <cstddef>

struct zu_twex;
struct zu_tsound;
struct zu_tmaterial3d;
struct zu_tscn3d;
struct zu_tgeom;

// Native entry points handed to plug-in libraries: slot 0 is the library
// handle (0 for the host), slots 1 to 24 the argument and callback functions.
#define ZU_EXTERNPLUGIN_NBSLOT 25
struct zu_texternplugin {
    uint32_t slot[ZU_EXTERNPLUGIN_NBSLOT]; // 32-bit addresses
};
static_assert(sizeof(zu_texternplugin) == 100, "plug-in table is 25 words");

#define ZU_DRIVER_NBTOUCH 4
#define ZU_DRIVER_NBVOICE 16

// Driver voice flags: in use, or'ed with the caller's play flags.
#define ZU_DRIVER_VOICEUSED 1
#define ZU_DRIVER_VOICEKEEP 2 // the caller keeps the voice number
#define ZU_DRIVER_VOICELOOP 4
#define ZU_DRIVER_VOICEFIXED 8 // never taken over when all voices are busy
#define ZU_DRIVER_VOICEPAUSED 16

// One driver voice over the mixer voice of the same number.
struct tsoundvoice {
    int32_t flags;     // 0 free
    int32_t frequency; // the sound's sample rate, Hz
    int32_t volume;    // 0 to 255
    int32_t pitch;     // 0 to 8192; 256 plays at the sound's own rate
    int32_t panning;   // -255 (left) to 255 (right)
    int32_t size;      // sample bytes
    void *samples;     // the mixer voice's copy of the sound's samples
};

// One tracked touch: the platform's reference (null when the slot is free)
// and its last position in screen coordinates of the current mode.
struct tdrivertouch {
    int64_t touch; // 0 when the slot is free
    int32_t x;
    int32_t y;
};

// One vertex of the hardware renderer's batch, laid out as the device's
// vertex, colour and texture-coordinate arrays read it (stride 36).
struct tdriververtex {
    float x, y, z;                 // camera space
    float red, green, blue, alpha; // 0..1
    float u, v;                    // 1.0 per texture repeat
};
static_assert(sizeof(tdriververtex) == 36, "batch vertex is nine floats");
static_assert(offsetof(tdriververtex, red) == 12, "colour array at byte 12");
static_assert(offsetof(tdriververtex, u) == 28, "texture coordinates at byte 28");

#define ZU_DRIVER_NBBATCHVERTEX 8192
// A polygon begun with more than this many vertices in the batch finds it
// emptied first.
#define ZU_DRIVER_BATCHTHRESHOLD 7930

// The device texture of one material of the uploaded set; the material's
// renderer handle points to it.
struct tdrivertexture {
    int32_t kind; // 3 RGB565; 8 RGBA 4444 compressed or dynamic; 9 RGBA 4444 with alpha
    int32_t size; // edge of the square texture in texels, 0 when none was made
    uint32_t name;
};
static_assert(sizeof(tdrivertexture) == 12, "texture record is three words");

// The device side of one primitive kind (triangles, fans or strips) of a
// face list of hardware geometry. Static geometry keeps only the buffer's
// name and count; dynamic geometry keeps its vertices and, per vertex, where
// it refreshes them from in the object: transformed position, face colour
// and corner colour (level, red, green, blue bytes), corner u (v lies four
// floats further).
struct tdrivergeombuffer {
    uint32_t buffer;
    int32_t count;
    tdriververtex *vertex;
    float **position;
    uint8_t **facecolor;
    uint8_t **color;
    float **coordmap;
};

// The driver's whole state, zero-filled by the device start. Fields shared
// with the audio thread (sound enabled, ring read position) are read and
// written through std::atomic_ref.
struct tdriver {
    zu_texternplugin *externplugin;
    tstr executablefilename; // never filled on the device: empty
    int32_t timenow;         // time of day in ms at the last timer update
    int32_t timebefore;      // the same at the update before
    int32_t timer;           // smoothed frame time in ms, 14 at start
    void *presenttilebuffer; // one 256 x 256 RGB565 tile
    void *presentbuffer2;    // never made on the device
    int32_t keyboardinstalled;
    // Hardware renderer: the loaded material set, current mode and material.
    int32_t render3dnbmaterial;
    zu_tmaterial3d *render3dmaterial;
    int32_t render3dcurrentmode;
    zu_tmaterial3d *render3dcurrentmaterial;
    // Sound output.
    int32_t soundenabled;
    int32_t samplebits;
    int32_t samplerate;
    int32_t channels;
    uint8_t *ring;
    int32_t ringsize;
    int32_t writeblock;
    int32_t nbblock;
    int32_t blocksize;
    int32_t *mixingbuffer;
    tsoundvoice *voice; // 16 driver voices
    int32_t streamactive;
    int32_t streamvoice;
    zu_tsound *streamsound;
    int32_t streamblocksize;
    int32_t streamblockcounter;
    // Window, view and drawing surface.
    void *window;
    void *view;
    void *context;
    uint32_t colorrenderbuffer;
    uint32_t framebuffer;
    uint32_t depthrenderbuffer;
    int32_t backingwidth;
    int32_t backingheight;
    tdrivertouch touch[ZU_DRIVER_NBTOUCH];
    void *audiounit;
    int32_t ringreadposition; // bytes, advanced by the audio thread
    // Accelerometer: samples summed since the last read, and the sums
    // handed out at that read.
    void *accelerometerdelegate;
    float accelerationx, accelerationy, accelerationz;
    int32_t accelerationcount;
    float lastaccelerationx, lastaccelerationy, lastaccelerationz;
    int32_t capabilityoff; // bit n: capability n answers 0
    // Hardware renderer, continued. The current material means something
    // only while render3dhasmaterial is 1: a frame start or an upload leaves
    // no current material.
    int32_t render3dhasmaterial;
    int32_t render3dcapturesize;
    uint8_t *render3dcapture;        // work buffer of captures and updates
    float render3dvertexalpha;       // alpha of the current shader / 256
    tdriververtex *render3dbatch;    // ZU_DRIVER_NBBATCHVERTEX vertices
    tdriververtex render3dfirst;     // the polygon's first vertex
    tdriververtex render3dlast;      // and its most recent one
    int32_t render3dvertexindex;     // vertices seen in the current polygon
    int32_t render3dbatchcount;      // vertices in the batch
    int32_t render3duploading;       // 1 while textures are being uploaded
    tdrivertexture *render3dtexture; // per loaded material
    int32_t render3dturned;          // the frame is drawn a quarter turn round
};

extern tdriver ptr_tdriver;

int zu_driver_ginstall(zu_twex *wexclass);

// Life cycle.
zu_texternplugin *zu_driver_start(const char *commandline, int heapsize, const char *executablename);
int zu_driver_stop(zu_texternplugin *table);
zu_texternplugin *zu_driver_getexternplugin(void);
void zu_driver_setexternplugin(zu_texternplugin *table);
int zu_driver_install(int value);
int zu_driver_uninstall(int value);
int zu_driver_ginstalldriver(int value);
int zu_driver_startdriver(const char *executablename);
int zu_driver_stopdriver(void);

// The host's game: called by the device shell once the application has
// finished launching, on the application's main thread (game_main.cpp).
// Returns 0, or non-zero when the game could not start: its pack missing,
// its start-up script not the expected one or not loadable.
int game_main(int argc, char **argv);
// The host's answer when the application is asked to quit (its window
// closed, SIGTERM or SIGINT): called once on the main thread from inside the
// input pump, it takes the engine down in order; the process then ends with
// status 0 for the window, 128 + the signal number for a signal. Null for
// none.
void zu_driver_setquithandler(void (*handler)(void));
// A quit asked for and not answered yet: one load, for loops that pump no
// input (the script machine's), which answer it with zu_driver_answerquit.
// That runs the quit handler and ends the process as the input pump would;
// it returns only while the handler is running already. The device raises
// the word (zu_driver_startdriver hands it to the platform layer).
extern std::atomic<int> zu_driver_quitasked;
inline int zu_driver_isquitasked(void) { return zu_driver_quitasked.load(std::memory_order_relaxed); }
void zu_driver_answerquit(void);
// Ends the process: status 0, or 1 once a fatal error was reported.
[[noreturn]] void zu_driver_exit(void);
[[noreturn]] void zu_driver_exception(void);
// A fatal error is being reported: says so in one line on standard error
// (a supervisor of a program without a window sees it there), and the
// process will end in failure. A closed window or a signal during the
// report ends it at once (status 1, or 128 + the signal number), without
// taking the engine down.
void zu_driver_setfatal(const char *message);
// 1 when a user can answer on screen: the window shows on a real display
// (not an offscreen or dummy one), where it can be seen and clicked.
int zu_driver_isinteractive(void);

// Machine and capabilities.
int zu_driver_getmachinetype(void);
const char *zu_driver_getmachinename(void);
void zu_driver_gethardwareserial(char *buffer);
void zu_driver_getexecutablefilename(char *buffer);
void zu_driver_getdate(int *date, int *time);
int zu_driver_isconsolemode(void);
// Text-console programs (no screen, the console on standard input and
// output) set 1 before the kernel installs.
void zu_driver_setconsolemode(int mode);
float zu_driver_getznearlimit(void);
float zu_driver_getzfarlimit(void);
float zu_driver_sqrt(float x);
int zu_driver_getdevicemodel(void);
void zu_driver_extrun(int code);
int zu_driver_extgetint(int code);
// Capability codes 1 to 10 answer 1 unless set to 0 here, so that tests
// can run the pipeline without a hardware back end; reset by the start.
void zu_driver_setcapability(int code, int value);
float zu_driver_extgetfloat(int code);
void *zu_driver_extgetvoid(int code);
void zu_driver_extsetint(int code, int value);
void zu_driver_extsetfloat(int code, float value);
void zu_driver_extsetvoid(int code, void *value);

// Screen, present, timer and input pump.
int zu_driver_screensetmode(int mode);
int zu_driver_screengetsizex(void);
int zu_driver_screengetsizey(void);
int zu_driver_screenflush2d(void);
int zu_driver_screenflush3d(void);
int zu_driver_readinput(void);
void zu_driver_updatetimer(void);
void zu_driver_readjoystick(void);
void zu_driver_readmouse(void);

// The device shell's screen and input side, called by the device's start
// and stop: window, screen modes, view with its drawing surface, touch and
// key handling, accelerometer, key translation.
void zu_driver_startscreen(void);
void zu_driver_stopscreen(void);

// Keyboard.
int zu_driver_inkey(void);
void zu_driver_installkeyboard(void);
void zu_driver_uninstallkeyboard(void);

// Console.
void zu_driver_printconsol(const char *text);
void zu_driver_messagebox(const char *text);
// In console mode a line of standard input after the prompt; the end of
// the input answers "exit". A line longer than 511 characters is refused
// whole: one line says so and the buffer comes back empty. SIGTERM and
// SIGINT end the wait (and the program, with 128 + the signal number).
// 0, or -1 when a line was refused.
int zu_driver_inputconsol(const char *prompt, char *buffer);

// Time.
int zu_driver_gettimer(void);
int zu_driver_getfasttimer(void);
void zu_driver_sleep(int ms);

// Memory: the only place the engine gets memory from the system. Every
// block lies below 4 GiB.
void *zu_driver_memalloc(uint32_t size);
void zu_driver_memdealloc(void *block);
// Unmaps the released blocks that the memory operations keep for reuse.
void zu_driver_memdropkept(void);
void *zu_driver_memrealloc(void *block, uint32_t size);
// Before a large range of a block is first written: its pages are brought
// in together instead of one fault each (a hint; the bytes are unchanged).
void zu_driver_memprepare(void *address, uint32_t size);

// Names: both rewrite a tstr in place.
void zu_driver_convertnametofilesystem(char *name);
void zu_driver_convertnamefromfilesystem(char *name);

// Files. A handle is an address below 4 GiB, null for none.
void *zu_driver_fileopen(const char *name, int mode, int *size);
int zu_driver_fileread(void *handle, void *buffer, int count);
int zu_driver_filewrite(void *handle, const void *data, int count);
int zu_driver_fileseek(void *handle, int offset, int origin);
int zu_driver_filetell(void *handle);
void zu_driver_fileclose(void *handle);
int zu_driver_filekill(const char *name);
// Replaces to with from in one step, from taking on to's permissions: 0,
// or -1 when it could not be done.
int zu_driver_filerename(const char *from, const char *to);
// Puts what was written to an open file on the disk itself: 0, or -1.
int zu_driver_filesync(void *handle);
// The file a save of name writes first: a new empty file beside it, named
// "<name>.tmp-<process>-<serial>" so that no other save, of this process
// or another, takes the same name. Opened as fileopen's mode 0; its name is
// written into temporary (a tstr). Null when none could be made.
void *zu_driver_filecreatetemporary(const char *name, char *temporary);
// Deletes what saves of name left behind when their process died: the
// temporaries of processes that no longer run, and one of the single name
// "<name>.tmp" that saves once used. Temporaries of running processes stay.
void zu_driver_filekillstale(const char *name);
// The file name stands for, its symbolic links followed (a relative link
// from the link's own folder): the name itself when it is no link. 0, or
// -1 for a loop of links or a name that does not fit a tstr.
int zu_driver_fileresolve(const char *name, char *target);
// Puts the entries of a folder (a rename in it) on the disk: 0, or -1.
int zu_driver_directorysync(const char *name);
int zu_driver_fileisasyncready(void *handle);
int zu_driver_filereadasync(void *handle, void *buffer, int count);
void zu_driver_fileasyncstop(void *handle);
// Reads made by zu_driver_fileread and the count asked by the last one, for
// tests of the file layer's read-ahead; writes made by zu_driver_filewrite,
// for tests of its gathered writes.
extern int32_t zu_driver_filereadcount;
extern int32_t zu_driver_filereadlast;
extern int32_t zu_driver_filewritecount;

// Directories and volumes of the current directory. The listings write the
// empty string when no entry is left.
void zu_driver_getfirstfile(char *name);
void zu_driver_getnextfile(char *name);
void zu_driver_closegetfile(void);
void zu_driver_getfirstdirectory(char *name);
void zu_driver_getnextdirectory(char *name);
void zu_driver_closegetdirectory(void);
void zu_driver_getfirstvolume(char *name);
void zu_driver_getnextvolume(char *name);
void zu_driver_closegetvolume(void);
void zu_driver_getcurrentdirectory(char *buffer);
int zu_driver_setcurrentdirectory(const char *name);
void zu_driver_setrootdirectory(void);
void zu_driver_setparentdirectory(void);
int zu_driver_createdirectory(const char *name);
int zu_driver_deletedirectory(const char *name);
void zu_driver_getcurrentvolume(char *buffer);
int zu_driver_setcurrentvolume(const char *name);

// Memory card: save files "velkoran_" + name + ".sav" in the documents
// folder. The folder is $XDG_DATA_HOME/velkoranzu (default
// ~/.local/share/velkoranzu) until the host sets another; it is created
// when missing.
int zu_driver_memorycardload(const char *name, void **data, int *size);
int zu_driver_memorycardsave(const char *name, const void *data, int size);
void zu_driver_setdocumentsdirectory(const char *path);
void zu_driver_getdocumentsdirectory(char *buffer);

// Threads: function(argument) on a detached thread, never joined.
typedef void (*zu_tdriverthread)(void *argument);
int zu_driver_threadcreate(zu_tdriverthread function, void *argument);

// Network: none on the device.
void zu_driver_networkinstall(void);
void zu_driver_networkuninstall(void);
int zu_driver_networkisenabled(void);
void *zu_driver_networkserverconnect(const char *address);
void *zu_driver_networkclientconnect(const char *address);
void zu_driver_networkdisconnect(void *connection);
int zu_driver_networkread(void *connection, void *buffer, int count);
int zu_driver_networkwrite(void *connection, const void *buffer, int count);
int zu_driver_networkgetstatus(void *connection);

// Native libraries and programs: none on the device.
void *zu_driver_openlibrary(const char *filename);
void *zu_driver_getlibrary(void *library, const char *entryname);
void zu_driver_closelibrary(void *library);
int zu_driver_execute(const char *program, const char *arguments);
int zu_driver_run(const char *command, const char *arguments);

// Sound output.
int zu_driver_issoundenabled(void);
int zu_driver_soundinit(void);
void zu_driver_soundreset(void);
int zu_driver_soundplay(zu_tsound *sound, int volume, int pitch, int panning, int flags);
void zu_driver_soundstop(int voice);
void zu_driver_soundupdate(int voice, int volume, int pitch, int panning);
void zu_driver_soundpause(int voice);
void zu_driver_soundresume(int voice);
void zu_driver_soundmixer(void);
int zu_driver_soundgetstate(int voice);
int zu_driver_soundgetpos(int voice);
int zu_driver_soundgetvolume(int voice);
int zu_driver_soundgetpitch(int voice);
int zu_driver_soundgetpanning(int voice);
int zu_driver_soundinitdoublebuffer(void *buffer, int frequency, int stereo, int bytes);
int zu_driver_soundwritedoublebuffer(void *buffer, int volume, int panning);
void zu_driver_soundresetdoublebuffer(void);
// The audio output's render callback, on the audio thread: fills buffer
// with bytes of the sound ring; returns 0.
int zu_driver_coreaudiomixer(void *context, void *buffer, int bytes);

// Block hooks: non-zero when the device did the job itself.
int zu_driver_dspfill(void *destination, int value, int count);
int zu_driver_dspmove(const void *source, void *destination, int length);

// Geometry hooks: each hands its job to the 3D kernel of the same name.
void zu_driver_rotatepts2d(zu_tdrivertransform *job);
void zu_driver_rotatepts2dfix(zu_tdrivertransform *job);
void zu_driver_rotateblendpts2d(zu_tdrivertransform *job);
void zu_driver_rotateblendpts2dfix(zu_tdrivertransform *job);
void zu_driver_rotatepts3d(zu_tdrivertransform *job);
void zu_driver_rotatepts3dfix(zu_tdrivertransform *job);
void zu_driver_rotateblendpts3d(zu_tdrivertransform *job);
void zu_driver_rotateblendpts3dfix(zu_tdrivertransform *job);
void zu_driver_rotatenorm3d(zu_tdrivertransform *job);
void zu_driver_rotateblendnorm3d(zu_tdrivertransform *job);
void zu_driver_morph3d(zu_tdrivertransform *job);

// Hardware renderer of the 3D pipeline.
void zu_driver_render3dinstall(void);
void zu_driver_render3duninstall(void);
void zu_driver_render3dstart(void);
void zu_driver_render3dstop(void);
void zu_driver_render3dshader(zu_tmaterial3d *material, int alpha, int rendermode, int flag);
void zu_driver_render3dbegin(int nbpoint);
void zu_driver_render3dvertex(float x, float y, float z, float red, float green, float blue, float u, float v);
void zu_driver_render3dend(void);
void zu_driver_render3dclearscreen(void);
void zu_driver_render3dsetstaticcamera(float x, float y, float z, int anglex, int angley, int anglez);
void zu_driver_render3daddstaticlight(float x, float y, float z, float radius, int red, int green, int blue);
// For the rest of the hardware renderer: draws and empties the pending
// batch; forgets the cached mode and material so that the next shader sets
// every state anew; binds a material's texture with the shader's filters and
// makes it current; reads the colour buffer's bottom-left width x height
// pixels as RGBA bytes, bottom row first, zero where the framebuffer ends
// (0, or -1 without a drawing surface).
void zu_driver_render3dflushbatch(void);
void zu_driver_render3dresetstate(void);
void zu_driver_render3dbindmaterial(zu_tmaterial3d *material);
int zu_driver_render3dreadcolor(uint8_t *rgba, int width, int height);
zu_tgeom *zu_driver_render3dloadstaticgeom(zu_tscn3d *scene);
void zu_driver_render3dunloadstaticgeom(zu_tgeom *geom);
void zu_driver_render3ddrawstaticgeom(zu_tgeom *geom);
zu_tgeom *zu_driver_render3dloaddynamicgeom(zu_tscn3d *scene);
void zu_driver_render3dunloaddynamicgeom(zu_tgeom *geom);
void zu_driver_render3ddrawdynamicgeom(zu_tgeom *geom);
void zu_driver_render3dloadmaterial(int count, zu_tmaterial3d *material);
void zu_driver_render3dunloadmaterial(int count, zu_tmaterial3d *material);
int zu_driver_render3dgettexturesize(zu_tmaterial3d *material);
void zu_driver_render3dscreencapture(uint16_t *buffer, int width, int height);
void zu_driver_render3dupdatematerial(zu_tmaterial3d *material, uint16_t *picture, int width, int height);
void zu_driver_render3dscreentomaterial(zu_tmaterial3d *material);
