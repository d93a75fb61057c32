// Velkoran Zu kernel tools: opening a file by its extension, loading or
// running a script chosen in a dialog, extracting and attaching virtual-file
// packs, packing and unpacking single files, and the rendering benchmark.
// Each asks through the toolkit's dialogs and hands the work to the module
// that owns it.
#include "zu_velkoran.h"

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_bitmap.h"
#include "zu_crypt.h"
#include "zu_driver.h"
#include "zu_eng3d.h"
#include "zu_file.h"
#include "zu_kesta.h"
#include "zu_filevirtual.h"
#include "zu_keyboard.h"
#include "zu_mem.h"
#include "zu_mouse.h"
#include "zu_obj3d.h"
#include "zu_packfile.h"
#include "zu_profile.h"
#include "zu_scn3d.h"
#include "zu_screen.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Combined with every benchmark result into its check code (xor undoes it).
const uint32_t BENCHMARKKEY = 0x5A3C96E1u;

void print(const char *text) { zu_winbox_printconsol(text); }

// Looks extension up in a list that ends with a null pointer, ignoring case, so "TGA" matches
// "tga". The lists hold extensions without the dot, and the caller must pass it the same way.
bool extensionin(const char *extension, const char *const *group)
{
    for (; *group != nullptr; group++)
        if (zu_str_cmpcase(extension, *group) == 0) return true;
    return false;
}

// The lists are shared by zu_velkoran_command and zu_velkoran_opens, so an extension added here is
// known to both. The null at the end is required, since extensionin has no count.
const char *const pictures[] = {"vko", "vkp", "iff", "lbm", "gif", "tga", "dds", nullptr};
const char *const sounds[] = {"snd", "wav", nullptr};
const char *const texts[] = {"txt", "asc", "htm", "xml", "c", "h", "cpp", "hpp", "py", "ms", nullptr};
const char *const scripts[] = {"wex", "wxx", "wxz", nullptr};

// Shows the picture over the whole screen, whatever its own proportions, and keeps nothing: the
// bitmap is freed once it is drawn. Returns 0 when the file could not be loaded.
int viewpicture(const char *name)
{
    zu_tbitmap *picture = zu_bitmap_loadall(name);
    if (picture == nullptr) return 0;
    zu_bitmap_setsize(picture, zu_screen_getsizex(), zu_screen_getsizey());
    zu_screen_drawbitmap(0, 0, picture, 0, 255, 255, 255, 255);
    zu_mouse_display();
    zu_bitmap_free(picture);
    return 1;
}

// The editor takes the sound and returns the one to be freed, so the free applies to its result
// and not to the pointer that was loaded.
int editsound(const char *name)
{
    zu_tsound *sound = zu_sound_loadall(name);
    if (sound == nullptr) return 0;
    zu_sound_free(zu_sound_editor(sound));
    return 1;
}

// A level given on the command line is play-tested and freed.
// A level given on the command line is play-tested and freed: 0 when it
// cannot be read (the reader has said why). A level that cannot be
// installed, or whose scripts ran into errors, fails the command.
int testlevel(const char *name)
{
    // Both counters run on from earlier scripts, so their sum is noted first and subtracted after
    // the test. With 3 before and 5 after, the level is charged with 2.
    int errors = zu_wex_getnbfailedrun() + zu_wextools_getnbrunerror();
    zu_tbase *base = zu_base_load(name);
    if (base == nullptr) return 0;
    // The test answers 0 when the level could be played; any other value means that it was not
    // installed.
    bool played = zu_baseed_test(base) == 0;
    zu_base_free(base);
    errors = zu_wex_getnbfailedrun() + zu_wextools_getnbrunerror() - errors;
    tstr line;
    // A level that was not installed is reported as that alone, even if errors were counted too.
    // The name is cut at 400 characters to leave room in line for the reason behind it.
    if (!played) {
        snprintf(line, sizeof line, "%.400s: the level could not be installed", name);
        zu_wextools_fail(line);
    } else if (errors > 0) {
        snprintf(line, sizeof line, "%.400s: the level ran into %d script errors", name, errors);
        zu_wextools_fail(line);
    }
    // Answers 1 after a failure as well: the file was dealt with, and the failure has been passed
    // on through zu_wextools_fail.
    return 1;
}

// The editor gets the document by address and may replace it, so the pointer is read again for the
// free. The answer is 1 in every case.
int edittext(const char *name)
{
    zu_twbtexteditor *document = zu_winbox_texteditorloadtxt(name);
    zu_winbox_texteditor("Text file", &document, -1, -1, 0, 0, 0);
    zu_winbox_texteditorfree(document);
    return 1;
}

// Compiles or loads the script, runs it from its label "main" and sets the tools' status: 0 for a
// clean run, otherwise 1 or a reported failure. It returns 1 either way, because the file was
// handled.
int runscript(const char *name)
{
    tstr path;
    zu_str_copy(path, name);
    // Outside console mode the script's folder becomes the current one, and path is cut down to
    // match: "demo/run.wex" gives the folder "demo" and the path "run.wex". In console mode both
    // the folder and the path stay as given.
    if (!zu_driver_isconsolemode()) {
        tstr directory;
        zu_str_getfiledirectory(directory, name);
        if (directory[0] != 0) zu_file_setcurrentdirectory(directory);
        tstr extension;
        zu_str_getfilename(path, name);
        zu_str_getfileextension(extension, name);
        zu_str_append(path, ".");
        zu_str_append(path, extension);
    }
    zu_twex *c = zu_wextools_loadwex(path);
    tstr line;
    if (c != nullptr) {
        print("Executing...");
        zu_wex_execute(c, zu_wex_getlabeladress(c, "main"), 0, 0.0f, nullptr);
        // Read right after the run, before the script is released, so that it still speaks of this
        // run.
        bool runerror = zu_wex_islastrunerror() != 0;
        zu_wex_freelink(c);
        int errors = zu_wextools_getnberrorfound();
        // Both must be clean: a script can stop at run time although the tools counted no error,
        // and the reverse.
        if (errors == 0 && !runerror) {
            print("Operations done.");
            zu_wextools_setstatus(0);
            return 1;
        }
        // This line goes to the console first; the same buffer is then filled again with the
        // fuller reason used below.
        snprintf(line, sizeof line, "Errors found:%d", errors);
        print(line);
        if (runerror)
            snprintf(line, sizeof line, "%.400s: the script ended by a run-time error", name);
        else
            snprintf(line, sizeof line, "%.400s: the script tools counted %d errors", name, errors);
    } else {
        print("Errors found!");
        zu_wex_freelink(nullptr);
        snprintf(line, sizeof line, "%.400s: the script did not compile or load", name);
    }
    // The console window shows the reasons; the text console also says
    // which file failed, on standard error.
    if (zu_driver_isconsolemode())
        zu_wextools_fail(line);
    else
        zu_wextools_setstatus(1);
    // Only failures get this far, as the clean run has already returned; a successful script does
    // not open the console.
    zu_winbox_consol(-1, -1);
    return 1;
}

// A name a packed file may be written under: relative, without a drive or
// root prefix and without a step up.
bool safename(const char *name)
{
    // Turns away an empty name, a leading slash of either kind and a colon at any place, which
    // covers drive prefixes.
    if (name[0] == 0 || name[0] == '/' || name[0] == '\\' || strchr(name, ':') != nullptr) return false;
    // Marks where the current part of the path begins; it moves behind each separator found.
    const char *part = name;
    for (const char *p = name;; p++) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            // Compares whole parts only: "a/../b" is refused at its second slash, where the part
            // is exactly "..", while "a..b" passes. The test stands before the end check, so a
            // final ".." as in "a/.." is refused too.
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) return true;
            part = p + 1;
        }
    }
}

// Writes to the console and, when there is a document, to that as well; null is allowed and means
// console only.
void printline(zu_twbtexteditor *document, const char *text)
{
    print(text);
    if (document != nullptr) zu_winbox_texteditorinsertline(document, text, 0, -1, -1);
}

// A world or a scene flown through with the editor camera, then freed: 1
// when it loaded.
int flythrough(const char *name, bool world)
{
    if (world) {
        zu_tworld3d *w = zu_world3d_load(name, nullptr);
        if (w == nullptr) return 0;
        zu_baseed_testworld3d(w);
        zu_world3d_free(w);
        return 1;
    }
    zu_tscn3d *s = zu_scn3d_load(name);
    if (s == nullptr) return 0;
    zu_baseed_testscn3d(s);
    zu_scn3d_free(s);
    return 1;
}

} // namespace

// Opens the file named by the first field of the command line, choosing the viewer, editor or
// player by extension. It answers 1 when the file was dealt with, even if that ended in a reported
// failure, and 0 when there was nothing to open, the file could not be loaded, or a project was
// put in place for the desktop.
int zu_velkoran_command(const char *commandline)
{
    if (commandline == nullptr || commandline[0] == 0) return 0;
    tstr line, name = "";
    zu_str_copy(line, commandline);
    zu_wex_getfield(name, line, 0);
    if (name[0] == 0) return 0;
    print(name);
    // A size of 0 covers a missing file as well as an empty one; neither is opened.
    if (zu_file_getsize(name) == 0) return 0;
    tstr extension;
    zu_str_getfileextension(extension, name);
    bool picture = extensionin(extension, pictures), sound = extensionin(extension, sounds);
    bool video = zu_str_cmpcase(extension, "vid") == 0;
    bool world = zu_str_cmpcase(extension, "wld") == 0, scene = zu_str_cmpcase(extension, "scn") == 0;
    // Scripts, levels and projects are left out of this refusal, so they still run in a text
    // console nobody is watching.
    if ((picture || sound || video || world || scene || extensionin(extension, texts)) && zu_driver_isconsolemode() &&
        !zu_driver_isinteractive()) {
        // Nobody could see the viewer or editor, nor close it.
        tstr text;
        snprintf(text, sizeof text, "%.400s: cannot open a viewer or editor in the text console", name);
        zu_wextools_fail(text);
        return 1;
    }
    // Texts and scripts leave before the folder change below. Texts open under the name as given,
    // and runscript makes its own choice of folder.
    if (extensionin(extension, texts)) return edittext(name);
    if (extensionin(extension, scripts)) return runscript(name);
    bool project = zu_str_cmpcase(extension, "prj") == 0;
    bool level = zu_str_cmpcase(extension, "bse") == 0;
    if (!picture && !sound && !video && !level && !world && !scene && !project)
        return 0; // not a file this command opens
    // The full name, taken before its directory becomes current, still
    // names the file afterwards.
    tstr full, directory;
    // A relative name is joined to the current folder: in "/work", "art/sky.tga" becomes
    // "/work/art/sky.tga", and "/work/art" is made current afterwards. The name as typed would
    // then no longer lead to the file.
    if (name[0] == '/') {
        zu_str_copy(full, name);
    } else {
        zu_file_getcurrentdirectory(full);
        zu_str_append(full, "/");
        zu_str_append(full, name);
    }
    zu_str_getfiledirectory(directory, full);
    if (directory[0] != 0) zu_file_setcurrentdirectory(directory);
    if (project) {
        // The base editor takes the project from the file's folder; the
        // command line is spent, so the desktop opens on the project.
        zu_baseed_setptrbase(zu_baseed_loadprojectfile(zu_baseed_getptrbase()));
        zu_sys_setcommandline("");
        return 0;
    }
    if (level) return testlevel(full);
    if (world || scene) return flythrough(full, world);
    if (video) {
        zu_kesta_viewvideo(full, "", -1, -1, 5);
        return 1;
    }
    // Only a picture or a sound can get here, as every other kind has returned above, so one test
    // is enough.
    return picture ? viewpicture(full) : editsound(full);
}

// Judges by the extension alone and does not look at the file, so a yes does not promise that the
// file exists or loads.
int zu_velkoran_opens(const char *name)
{
    if (name == nullptr) return 0;
    tstr extension;
    zu_str_getfileextension(extension, name);
    // The kinds zu_velkoran_command compares one by one. A kind added there must be added here as
    // well, or the two will disagree.
    static const char *const others[] = {"vid", "wld", "scn", "bse", "prj", nullptr};
    return extensionin(extension, pictures) || extensionin(extension, sounds) || extensionin(extension, texts) ||
                   extensionin(extension, scripts) || extensionin(extension, others)
               ? 1
               : 0;
}

// Returns a script the caller owns, or null after a cancelled dialog, an empty file or a failed
// load. Only "wex" files go through the script tools' loader.
zu_twex *zu_velkoran_loadwex(void)
{
    tstr path = "", extension;
    zu_winbox_fileselect("Load Wex", "wex,wxx,wxz", path, -1, -1);
    if (path[0] == 0 || zu_file_getsize(path) == 0) return nullptr;
    zu_str_getfileextension(extension, path);
    if (zu_str_cmpcase(extension, "wex") == 0) {
        zu_twex *c = zu_wextools_loadwex(path);
        if (c == nullptr) zu_winbox_consol(-1, -1);
        return c;
    }
    zu_twex *c = zu_wex_load(path);
    // This way of loading does not go through the script tools, so their functions are added here,
    // and only to a script that did load.
    if (c != nullptr) zu_wextools_ginstall(c);
    return c;
}

// The three pointers carry values in and results out. A null pointer sends 0, 0.0 or null and
// receives nothing; a null label is passed as an empty one.
void zu_velkoran_runwex(const char *label, int32_t *d, float *f, void **a)
{
    tstr path = "";
    zu_winbox_fileselect("Load Wex", "wex,wxx,wxz", path, -1, -1);
    // Leaves without opening the console and without touching the caller's values.
    if (path[0] == 0 || zu_file_getsize(path) == 0) return;
    zu_twex *c = zu_wextools_loadwex(path);
    if (c != nullptr) {
        zu_wex_execute(c, zu_wex_getlabeladress(c, label == nullptr ? "" : label), d == nullptr ? 0 : *d,
                       f == nullptr ? 0.0f : *f, a == nullptr ? nullptr : *a);
        // The results must be fetched before the script is released below. If the load fails, this
        // is skipped and the caller keeps its own values.
        if (d != nullptr) *d = zu_wex_getvariabledresult();
        if (f != nullptr) *f = zu_wex_getvariablefresult();
        if (a != nullptr) *a = zu_wex_getvariablearesult();
        zu_wex_freelink(c);
        print("Operations done.");
    } else {
        print("Errors found!");
    }
    zu_winbox_consol(-1, -1);
}

int zu_velkoran_extractfilevirtual(void)
{
    tstr path = "";
    zu_winbox_fileselect("Select resource", "dsk,dat,*", path, -1, -1);
    if (path[0] == 0) return 0;
    int file = -1;
    // Opened only to learn whether it can be read: file stays -1 on failure, which gives a message
    // of its own, apart from that for a file that is no pack.
    zu_file_open(path, &file, 1);
    tstr line;
    if (file < 0) {
        snprintf(line, sizeof line, "Extract res: %.400s cannot be read", path);
        zu_winbox_printcolorconsol(line, 0xF800);
        zu_winbox_showconsol(-1, -1);
        return 0;
    }
    zu_file_close(file);
    // Said, not left silent: a file that holds no pack extracts nothing.
    zu_tfilevirtual *pack = zu_filevirtual_insertfile(path);
    if (pack == nullptr) {
        snprintf(line, sizeof line, "Extract res: %.400s is not a resource pack", path);
        zu_winbox_printcolorconsol(line, 0xF800);
        zu_winbox_showconsol(-1, -1);
        return 0;
    }
    // The count has to be taken while the pack is still inserted; the extraction afterwards works
    // from the path.
    int n = zu_filevirtual_getnbfile(pack);
    zu_filevirtual_delete(pack);
    zu_filevirtual_extract(path);
    tstr folder = "";
    zu_file_getcurrentdirectory(folder);
    snprintf(line, sizeof line, "Extract res: %.200s holds %d files, extracted in %.250s", path, n, folder);
    print(line);
    zu_winbox_showconsol(-1, -1);
    return 1;
}

int zu_velkoran_attachfilevirtual(void)
{
    tstr pack = "", host = "";
    zu_winbox_fileselect("Select ressource", "dsk,dat", pack, -1, -1);
    zu_winbox_fileselect("Select target", "*", host, -1, -1);
    // Both dialogs have been shown by now, and an empty answer to either one stops the attachment.
    if (pack[0] == 0 || host[0] == 0) return 0;
    zu_filevirtual_attach(pack, host);
    return 1;
}

// Asks for everything in turn. Cancelling the crunch level answers -1; every other way out,
// success included, answers 0.
int zu_velkoran_packfile(void)
{
    tstr source = "", target = "";
    zu_winbox_fileselect("Select file to pack", "*", source, -1, -1);
    if (source[0] == 0) return 0;
    zu_winbox_fileselect("Select target pack", "pak", target, -1, -1);
    if (target[0] == 0) return 0;
    char level[] = "Crunch level 0";
    for (int i = 0; i <= 5; i++) {
        // The text has 14 characters and a closing zero, so sizeof is 15 and index 13 is the
        // digit. The loop offers the levels 0 to 5.
        level[sizeof level - 2] = (char)('0' + i);
        zu_winbox_addselect(0, level, 0);
    }
    // The position of the choice is used directly as the method, so the entries must be added in
    // rising order from 0.
    int method = zu_winbox_select("Select crunch level", nullptr, nullptr, -1, -1, 0);
    if (method == -1) return -1;
    int size = 0;
    void *data = zu_file_readwhole(source, &size);
    if (data == nullptr) return 0;
    tstr password = "";
    zu_winbox_passwordmodify("Password", password, -1, -1);
    zu_winbox_addselect(0, "None", 0);
    zu_winbox_addselect(0, "Public key", 0);
    zu_winbox_addselect(0, "Private key", 0);
    // Again the position is the value: 0 for "None", 1 for "Public key", 2 for "Private key".
    // Reordering the entries would change what zu_packfile_save is told.
    int mode = zu_winbox_select("Select crypt method", nullptr, nullptr, -1, -1, 0);
    if (mode != -1) zu_packfile_save(target, source, data, method, size, password, mode);
    // Outside the test for a cancelled choice, so the file's contents are released whether or not
    // a pack was saved.
    zu_mem_dealloc(data);
    // Only the private key choice needs this: the matching public key is derived from the password
    // and printed for the user.
    if (mode == 2) {
        tstr key = "", line;
        zu_crypt_generatepublickey(password, key, 2);
        snprintf(line, sizeof line, "Public key used: \"%.480s\"", key);
        print(line);
        zu_winbox_consol(-1, -1);
    }
    return 0;
}

int zu_velkoran_unpackfile(void)
{
    tstr source = "", password = "", name = "";
    zu_winbox_fileselect("Select pack source", "pak", source, -1, -1);
    if (source[0] == 0) return 0;
    zu_winbox_passwordmodify("Password", password, -1, -1);
    void *data = nullptr;
    int size = 0;
    zu_packfile_load(source, name, &data, &size, password);
    // No data means the load gave nothing to write or free.
    if (data == nullptr) return 0;
    // The stored name comes from the pack: it may only name a file below
    // the current folder.
    if (!safename(name)) {
        tstr line;
        snprintf(line, sizeof line, "zu_velkoran_unpackfile() error: Name leaves the folder:%.440s", name);
        zu_winbox_printcolorconsol(line, 0x8000);
    } else {
        zu_file_safewrite(name, data, size);
    }
    // Frees the data for a refused name as well as for a written file.
    zu_mem_dealloc(data);
    return 0;
}

namespace {

// The test scene: one sphere of 50 slices, welded, sphere-mapped and merged
// into polygons; its triangle count goes into *triangles.
zu_tscn3d *benchmarkscene(int *triangles)
{
    // The scene belongs to the caller, who frees it after the last pass.
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_createsphere(scene, "Sphere", 0.0f, 0.0f, 0.0f, 256.0f, 50, 0, 12, 255, 255, 255, 255);
    zu_scn3d_check(scene);
    zu_scn3d_weld(scene);
    zu_obj3d_spheremap(zu_scn3d_getindexedobj3d(scene, 0), 0);
    zu_scn3d_ngonify(scene, 1);
    zu_scn3d_check(scene);
    // Counted last, after welding and merging, so that the figure fits the scene as it is drawn.
    int t = 0;
    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
        t += zu_obj3d_getnbtriangle(zu_scn3d_getindexedobj3d(scene, i));
    *triangles = t;
    return scene;
}

// One frame drawn with the scene n times; the triangles per second it shows.
float benchmarkframe(zu_tscn3d *scene, int triangles, int n)
{
    zu_eng3d_clearscreen();
    zu_eng3d_begin3d();
    for (int i = 0; i < n; i++)
        zu_scn3d_display(scene);
    zu_eng3d_end3d();
    zu_eng3d_flush();
    // Negative when the profiler has no such element; the rate is then 0 and the frame cannot
    // become the best one.
    int fps = zu_profile_getnamedelement("Fps");
    float rate = fps < 0 ? 0.0f : (float)zu_profile_getelementvalue(fps);
    // With 5000 triangles, n at 3 and 20 frames per second this gives 300000. The factors are
    // converted first, so the product is not limited to the range of int.
    return (float)triangles * (float)n * rate;
}

// One pass; 1 when escape ended it.
int benchmarkpass(int flags, const char *label, zu_tscn3d *scene, int triangles, zu_twbtexteditor *document)
{
    // The engine is installed for this pass's flags before the scene, and both are taken down in
    // reverse order below.
    zu_eng3d_install(flags, 4096);
    zu_scn3d_install(scene);
    zu_scn3d_setcamera(scene, 0.0f, 0.0f, 1024.0f, 0, 0, 0);
    float best = 0.0f;
    int aborted = 0;
    for (int n = 1;;) {
        // Polled once per round, so that the last key tested further down is up to date.
        zu_keyboard_inkey();
        for (int frame = 0; frame < 2; frame++) {
            float r = benchmarkframe(scene, triangles, n);
            // Keeps the highest rate over all rounds, so a slow first frame or an overloaded last
            // round does not lower the result.
            if (r > best) best = r;
        }
        // The normal end of a pass: a timer reading above 999 stops it before the load grows
        // again.
        if (zu_sys_gettimer() > 999) break;
        // The next count must stay an int.
        if (n > (INT_MAX - 1 - n / 16)) break;
        // Grows by about a sixteenth, plus 1 so that small counts move at all: 1, 2, 3, and later
        // 16 to 18 or 32 to 35.
        n = n + n / 16 + 1;
        if (zu_keyboard_getlastkey() == 27) {
            aborted = 1;
            break;
        }
    }
    zu_scn3d_uninstall(scene);
    zu_eng3d_uninstall();
    int result = zu_ftoi(best);
    tstr line, number;
    zu_str_inttodec(number, result);
    snprintf(line, sizeof line, "Benchmark result: %s triangles per second (%s", number, label);
    // The check code is the result combined with the key, so combining it with the key again gives
    // back the printed number. It lands inside the bracket opened above, which the next line
    // closes.
    zu_str_appendhex(line, (int)((uint32_t)result ^ BENCHMARKKEY));
    zu_str_append(line, ").");
    printline(document, line);
    return aborted;
}

} // namespace

void zu_velkoran_benchmark(void)
{
    print("");
    print("Welcome to the Velkoran Zu Benchmark program.");
    print("Please close all other applications before running the benchmark.");
    print("Please run every benchmark build, answer the questions of the result file and send it to its maker.");
    print("The benchmark can take few minutes, you can press esc for abort.");
    // The answer 0 means yes; anything else leaves before the screen mode or the profiler is
    // touched.
    if (zu_winbox_request("Do you want to continue?", -1, -1) != 0) return;

    zu_twbtexteditor *document = zu_winbox_texteditornew();
    const char *const head[] = {
        "=====================",
        "Velkoran Zu Benchmark",
        "=====================",
        "",
        "Please fill in the questions below and send this file to the maker of Velkoran Zu.",
        "All questions must be filled correctly for being registered with official results!",
        "",
        "Operating system: (ex: Windows XP, MacOsX 10.5, Debian Linux 4.0)",
        "Processor, hardware thread, frequency and ram: (ex: AMD Athlon XP 2800+, 1 thread, 1600MHz, 512Mb)",
        "Graphic card and ram: (ex: NVidia GeForce4 420 Go, 32Mb)",
        "Owner and name of the machine: (ex: Jane Doe, office computer)",
    };
    for (const char *text : head)
        zu_winbox_texteditorinsertline(document, text, 0, -1, -1);
    tstr line;
    snprintf(line, sizeof line, "Velkoran Zu version: %.480s", zu_velkoran_getname());
    zu_winbox_texteditorinsertline(document, line, 0, -1, -1);
    snprintf(line, sizeof line, "Velkoran Zu driver: %.480s", zu_driver_getmachinename());
    zu_winbox_texteditorinsertline(document, line, 0, -1, -1);

    zu_screen_setmode(640, 480, 16, -1, "");
    // Turned on ahead of the passes, because benchmarkframe takes its rate from the profiler.
    zu_profile_enable();
    int triangles = 0;
    zu_tscn3d *scene = benchmarkscene(&triangles);
    // The passes run in this order, and each label ends in a dash because the check code is
    // appended straight after it.
    static const struct {
        int flags;
        const char *label;
    } passes[5] = {
        {0x2, "wireframe software - "}, {0x8, "pure software - "},     {0x40, "pure hardware - "},
        {0x440, "dynamic hardware - "}, {0x240, "static hardware - "},
    };
    int aborted = 0;
    // Escape ends one pass, not the loop: the remaining passes still run, and aborted remembers
    // that at least one was cut short.
    for (const auto &pass : passes)
        aborted |= benchmarkpass(pass.flags, pass.label, scene, triangles, document);
    zu_scn3d_free(scene);
    // An aborted run is not offered for saving, since at least one of its results is incomplete.
    if (!aborted && zu_winbox_request("Do you want to edit and save result?", -1, -1) == 0)
        zu_winbox_texteditor("Benchmark", &document, -1, -1, 0, 0, 0);
    // Freed on every path, whether the editor was opened, declined or skipped.
    zu_winbox_texteditorfree(document);
    if (!aborted) zu_winbox_consol(-1, -1);
}
