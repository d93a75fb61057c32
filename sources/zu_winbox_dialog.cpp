// Velkoran Zu window toolkit: the standard dialogs (request, value and mask
// dialogs, colour picker, System window, screen-mode chooser), and the
// queue of known answers that every dialog takes from before it opens.
#include "zu_winbox.h"

#include "zu_bitmap.h"
#include "zu_driver.h"
#include "zu_lowmem.h"
#include "zu_mouse.h"
#include "zu_screen.h"
#include "zu_str.h"
#include "zu_velkoran.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

// First in, first out: zu_winbox_pushanswer adds at the back and nextanswer takes from the front,
// one entry per dialog. An empty string is a real entry and uses up its turn.
std::deque<std::string> answers;
// Entries still queued are used up first even when this is set, because givenup wants both an
// empty queue and this flag.
bool noanswer = false;

// Nothing is queued and nothing will come: the dialog gives up at once.
bool givenup() { return answers.empty() && noanswer; }

// The oldest queued answer, or an empty one (a cancel) when no answer will
// come; false when none is left.
bool nextanswer(std::string &answer)
{
    // Reported as an answer taken, so callers that treat an empty answer as a cancel need no case
    // of their own for it.
    if (givenup()) {
        answer.clear();
        return true;
    }
    // False is the caller's sign to open its window; answer is left as it was.
    if (answers.empty()) return false;
    // Copied before the pop, which destroys the front entry.
    answer = answers.front();
    answers.pop_front();
    return true;
}

// A queued number; false when the answer is empty (a cancel).
bool number(const std::string &answer, long long *value, int base)
{
    // Emptiness alone means cancel. Text without digits parses as 0 and counts as a number.
    if (answer.empty()) return false;
    *value = strtoll(answer.c_str(), nullptr, base);
    return true;
}

int palette(int i) { return ptr_twinbox.color[i].packed; }

// Takes long long so that a number too big for an int is limited before it is narrowed: 5000000000
// with hi 100 gives 100, not the remains of a cut-off value.
int clampint(long long v, long long lo, long long hi) { return (int)(v < lo ? lo : v > hi ? hi : v); }

// A window needs the toolkit and a screen that somebody can press on.
zu_twbwindow *dialogwindow(const char *title, int sizex, int sizey, int posx, int posy)
{
    // Callers get null for this as for a failed creation, and leave the value they were given
    // unchanged.
    if (!zu_winbox_isinstalled() || zu_screen_getbuffer() == nullptr) return nullptr;
    if (title == nullptr) title = "";
    zu_tbitmap *picture =
        zu_winbox_windowcreatebitmap(title, sizex, sizey, nullptr, palette(1), palette(2), palette(3));
    if (picture == nullptr) return nullptr;
    zu_twbwindow *w = zu_winbox_windowcreate(title, picture, nullptr, 0, posx, posy);
    // The picture is freed here just when no window took it. After success the dialogs call
    // zu_winbox_windowkill and do not free the picture themselves.
    if (w == nullptr) zu_bitmap_free(picture);
    return w;
}

// The name must match the one given when the resource was created, letter for letter.
bool hit(zu_twbwindow *w, const char *name) { return zu_winbox_windowtestressource(w, name) != 0; }

// The dialog pattern's blocking wait; -1 once the window is closed.
int wait(zu_twbwindow *w)
{
    int x, y;
    return zu_winbox_windowtest(w, &x, &y);
}

// The string and password dialogs: Cancel shows the given text again and
// keeps the window open; closing it keeps what is shown.
void textdialog(const char *title, char *text, int posx, int posy, bool password)
{
    zu_twbwindow *w = dialogwindow(title, 264, 26, posx, posy);
    if (w == nullptr) return;
    // The field edits this copy, so the caller's text stays intact during the loop and Cancel can
    // fetch it again.
    tstr copy;
    snprintf(copy, sizeof copy, "%s", text);
    // Both kinds of field get the same resource name, so the loop below need not know which one it
    // polls.
    if (password)
        zu_winbox_windowcreatecharpasswordinputressource(w, "Name", "", 2, 2, 64, copy, 0);
    else
        zu_winbox_windowcreatecharinputressource(w, "Name", "", 2, 2, 64, copy, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 2, 14, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 227, 14, 0, 0, 0);
    do {
        zu_winbox_windowdisplay(w);
        // The result is not needed: whatever the field reports, the buttons are looked at next.
        hit(w, "Name");
        if (hit(w, "Ok")) break;
        if (hit(w, "Cancel")) {
            snprintf(copy, sizeof copy, "%s", text);
            zu_winbox_windowdisplay(w);
        }
    } while (wait(w) != -1);
    // Ok and closing the window both arrive here, so either one stores what the field holds.
    zu_str_copy(text, copy);
    zu_winbox_windowkill(w);
}

// Console lines 492 to 499 inside the request's white box.
void requestlines(zu_twbwindow *w)
{
    // The text is placed from the box's own position, so the box must exist under this name before
    // the first call.
    int bx = zu_winbox_windowgetposxressource(w, "Consol"), by = zu_winbox_windowgetposyressource(w, "Consol");
    // This is toolkit state, not a local: the console position stays at 492 after the dialog has
    // ended.
    ptr_twinbox.consolline = 492;
    for (int i = 492; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        char line[ZU_WINBOX_CONSOLWIDTH + 1];
        int color = zu_winbox_getconsolline(i, line, nullptr);
        zu_winbox_windowprint(w, line, bx + 3, by + 3 + (i - 492) * 12, 1, color);
    }
}

// One white bar of the System window: 2 x (250 - v x 250 / t) pixels long
// inside its black box; an empty total draws nothing.
void systembar(zu_twbwindow *w, const char *box, uint32_t v, uint32_t t)
{
    // Guards the division below.
    if (t == 0) return;
    // Worked out in float because v * 250 in 32 bits would wrap once v passes about 17 million.
    float part = (float)v * 250.0f / (float)t;
    // v is the part to leave out, so the bar shows the rest: v = 20 of t = 100 gives a part of 50
    // and a length of 2 x 200 = 400 out of 500.
    int length = 2 * (250 - zu_ftoi(part));
    // v equal to t gives 0 and v above t a negative length; neither is drawn.
    if (length <= 0) return;
    int x = zu_winbox_windowgetposxressource(w, box) + 2, y = zu_winbox_windowgetposyressource(w, box) + 2;
    const twinboxcolor &c = ptr_twinbox.color[4];
    zu_winbox_windowdrawbox(w, x, y, length, 16, 255, c.red, c.green, c.blue, 0, 255, 255, 255, 255);
}

// The window's number fields are signed, so a size above INT32_MAX is shown as 2147483647 instead
// of turning negative: 3000000000 becomes 2147483647.
int32_t figure(uint32_t v) { return v > (uint32_t)INT32_MAX ? INT32_MAX : (int32_t)v; }

// The System window's number fields are given the addresses of these members. The struct must
// therefore outlive the window, and readfigures updates the figures in place.
struct tsystemfigures {
    int32_t total, nbheap, nbblock, nbfree, nbused, free, allocated, largest, maxused, minfree;
};

void readfigures(tsystemfigures &f)
{
    // Read once into locals, so that total, free and allocated come from the same reading and add
    // up, as long as none is cut by figure.
    uint32_t total = zu_lowmem_gettotal(), free = zu_lowmem_getfree();
    f.total = figure(total);
    f.nbheap = zu_lowmem_getnbheap();
    f.nbused = zu_lowmem_getnbusedblock();
    f.nbfree = zu_lowmem_getnbfreeblock();
    // Derived from the two counts just read, so the three block figures agree with each other.
    f.nbblock = f.nbused + f.nbfree;
    f.free = figure(free);
    // The subtraction is done unsigned and limited afterwards; subtracting two already limited
    // figures could give a wrong difference.
    f.allocated = figure(total - free);
    f.largest = figure(zu_lowmem_getlargest());
    f.maxused = figure(zu_lowmem_getmaxused());
    // Measured against zu_lowmem_gettotalmax, not the current total, as is the third bar in
    // zu_winbox_system.
    f.minfree = figure(zu_lowmem_gettotalmax() - zu_lowmem_getmaxused());
}

// Builds the window and its resources but runs no loop. The three texts and f are handed over by
// address, so the caller keeps them alive until it kills the window.
zu_twbwindow *systemwindow(tsystemfigures &f, char *version, char *machine, char *mode)
{
    zu_twbwindow *w = dialogwindow("Velkoran Zu", 256, 231, -1, -1);
    if (w == nullptr) return nullptr;
    // The same upper limit that figure applies, so no figure lies above the range of its field.
    const int big = 2147483647;
    zu_winbox_windowcreateinvisiblebuttonressource(w, "Velkoran", "", ptr_twinbox.logo, 1, 1, 256, 62, 0);
    zu_winbox_windowcreatelineressource(w, "line00", "", 2, 64, 254, 0);
    zu_winbox_windowcreatecharinputressource(w, "Version", "Version", 2, 69, 48, version, 0);
    zu_winbox_windowcreatecharinputressource(w, "System name", "System name", 2, 81, 48, machine, 0);
    zu_winbox_windowcreatecharinputressource(w, "Screen mode", "Screen mode", 2, 93, 48, mode, 0);
    zu_winbox_windowcreatelineressource(w, "line01", "", 2, 105, 254, 0);
    zu_winbox_windowcreateintinputressource(w, "Total memory", "Total memory", 2, 110, 10, 0, big, &f.total, 0);
    zu_winbox_windowcreateintinputressource(w, "Nbheap", "", 109, 110, 4, 0, big, &f.nbheap, 0);
    zu_winbox_windowcreateintinputressource(w, "Total block", "Total block", 140, 110, 10, 0, big, &f.nbblock, 0);
    zu_winbox_windowcreateintinputressource(w, "Free block", "Free block", 2, 122, 10, 0, big, &f.nbfree, 0);
    // Stands in the row below the Nbheap field, which has an empty label, and serves as its
    // caption.
    zu_winbox_windowcreatetextressource(w, "Heap", "Heap", 112, 122, 0);
    zu_winbox_windowcreateintinputressource(w, "Allocated block", "Allocated block", 140, 122, 10, 0, big, &f.nbused,
                                            0);
    zu_winbox_windowcreatelineressource(w, "line02", "", 2, 134, 254, 0);
    zu_winbox_windowcreateintinputressource(w, "Free memory", "Free memory", 2, 139, 10, 0, big, &f.free, 0);
    zu_winbox_windowcreateintinputressource(w, "Allocated memory", "Allocated memory", 140, 139, 10, 0, big,
                                            &f.allocated, 0);
    // Spelt without a space, unlike the number field "Free memory". systembar finds the box by
    // this exact name; the other two black boxes follow the same rule.
    zu_winbox_windowcreateblackboxressource(w, "Freememory", "", 2, 151, 250, 8, 0);
    zu_winbox_windowcreateintinputressource(w, "Largest block", "Largest block", 2, 164, 10, 0, big, &f.largest, 0);
    zu_winbox_windowcreateblackboxressource(w, "Largestblock", "", 2, 176, 250, 8, 0);
    zu_winbox_windowcreateintinputressource(w, "Max used memory", "Max used memory", 2, 189, 10, 0, big, &f.maxused, 0);
    zu_winbox_windowcreateintinputressource(w, "Min free memory", "Min free memory", 140, 189, 10, 0, big, &f.minfree,
                                            0);
    zu_winbox_windowcreateblackboxressource(w, "Maxusedmemory", "", 2, 201, 250, 8, 0);
    zu_winbox_windowcreatelineressource(w, "line03", "", 2, 214, 254, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ok", "  Ok  ", nullptr, 2, 219, 0, 0, 79);
    zu_winbox_windowcreatebuttonressource(w, "Screen", "Screen", nullptr, 115, 219, 0, 0, 83);
    zu_winbox_windowcreatebuttonressource(w, "Consol", "Consol", nullptr, 219, 219, 0, 0, 67);
    return w;
}

} // namespace

// A null pointer is queued as an empty answer. Pushing works whether or not noanswer is set, and
// such an entry is still used first.
void zu_winbox_pushanswer(const char *answer) { answers.emplace_back(answer == nullptr ? "" : answer); }
// Leaves noanswer alone: if it is set, the next dialog gives up at once.
void zu_winbox_clearanswer(void) { answers.clear(); }
int zu_winbox_getnbanswer(void) { return (int)answers.size(); }
void zu_winbox_setnoanswer(int flag) { noanswer = flag != 0; }
int zu_winbox_getnoanswer(void) { return noanswer ? 1 : 0; }

// Takes an entry by the same rule as the dialogs: 1 with an empty text when no answer will come, 0
// with the buffer untouched when the queue is merely empty.
int zu_winbox_takeanswer(char *answer, int size)
{
    std::string taken;
    if (!nextanswer(taken)) return 0;
    // The entry is already off the queue here, so a call without a buffer drops it. The size test
    // also keeps size - 1 below from wrapping.
    if (answer != nullptr && size > 0) {
        // Cuts to leave room for the end mark: "hello" into size 4 copies 3 characters and gives
        // "hel".
        size_t n = taken.size() < (size_t)size - 1 ? taken.size() : (size_t)size - 1;
        taken.copy(answer, n);
        // std::string::copy writes no terminating zero.
        answer[n] = 0;
    }
    return 1;
}

// Request ------------------------------------------------------------------

int zu_winbox_request(const char *text, int posx, int posy)
{
    // With nobody left to answer, Ok lets the editors that ask before
    // leaving end.
    if (givenup()) return 0;
    // givenup had to be tested before this: nextanswer would hand over an empty answer, which the
    // next line reads as Cancel, not Ok.
    std::string answer;
    // Just the exact text "0" means Ok; anything else, an empty answer included, is Cancel.
    if (nextanswer(answer)) return answer == "0" ? 0 : -1;
    if (zu_driver_isconsolemode()) {
        zu_winbox_printconsol("Ok.");
        return 0;
    }
    // A question nobody can answer is not asked: no toolkit or no screen
    // answers Cancel without a console line.
    if (!zu_winbox_isinstalled() || zu_screen_getbuffer() == nullptr) return -1;
    // The question goes to the console because the window holds no text of its own: requestlines
    // copies the last console lines into the white box.
    zu_winbox_printconsol("");
    zu_winbox_printconsol(text != nullptr ? text : "");
    zu_twbwindow *w = dialogwindow("Request", 286, 72, posx, posy);
    if (w == nullptr) return -1;
    zu_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 2, 280, 48, 0);
    // Right-hand buttons end inside the client picture with the skin's button ends.
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 249, 60, 0, 0, 0);
    zu_winbox_windowcreatelineressource(w, "Line", "", 2, 55, 284, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 2, 60, 0, 0, 0);
    // Stands for Cancel, and also for a toolkit that goes away during the wait.
    int result = -1;
    for (;;) {
        zu_winbox_windowdisplay(w);
        requestlines(w);
        if (hit(w, "Ok")) {
            zu_winbox_printconsol("Ok.");
            result = 0;
            break;
        }
        if (hit(w, "Cancel")) {
            zu_winbox_printconsol("Cancel.");
            break;
        }
        // Closing the window does not answer; a toolkit gone meanwhile does,
        // and so does the end of all answers.
        wait(w);
        // Tested before noanswer, so a missing toolkit gives -1 even when both hold.
        if (!zu_winbox_isinstalled()) break;
        if (noanswer) {
            result = 0;
            break;
        }
    }
    zu_winbox_windowkill(w);
    return result;
}

// Value dialogs -------------------------------------------------------------

void zu_winbox_modify(const char *title, int32_t *value, int min, int max, int posx, int posy)
{
    // Checked before the queue is touched, so a call without a target uses up no answer.
    if (value == nullptr) return;
    std::string answer;
    if (nextanswer(answer)) {
        long long v;
        // A queued number obeys the same limits as a typed one: with 0 to 10, "25" stores 10. An
        // empty answer keeps the old value.
        if (number(answer, &v, 10)) *value = clampint(v, min, max);
        return;
    }
    zu_twbwindow *w = dialogwindow(title, 136, 26, posx, posy);
    if (w == nullptr) return;
    int32_t copy = *value;
    zu_winbox_windowcreateintinputressource(w, "Value", "", 2, 2, 32, min, max, &copy, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 3, 14, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 99, 14, 0, 0, 0);
    for (;;) {
        if (hit(w, "Ok")) break;
        if (hit(w, "Cancel")) {
            // The copy is put back because the line after the loop stores it whichever way the
            // loop ended.
            copy = *value;
            zu_winbox_windowdisplay(w);
            break;
        }
        zu_winbox_windowdisplay(w);
        // Closing the window keeps the number in the field, as Ok does.
        if (wait(w) == -1) break;
    }
    *value = copy;
    zu_winbox_windowkill(w);
}

void zu_winbox_floatmodify(const char *title, float *value, float min, float max, int posx, int posy)
{
    if (value == nullptr) return;
    // Serves both the queued answer and the typed text, so the two obey the same limits.
    auto clamp = [&](float v) { return v < min ? min : v > max ? max : v; };
    std::string answer;
    if (nextanswer(answer)) {
        if (!answer.empty()) *value = clamp(zu_str_dectofloat(answer.c_str()));
        return;
    }
    (void)title;
    zu_twbwindow *w = dialogwindow("Float modifier", 136, 26, posx, posy);
    if (w == nullptr) return;
    // given is the value to fall back to on Cancel, current the last number taken from the field,
    // result what is stored at the end.
    float given = *value, current = given, result = given;
    tstr text;
    zu_str_floattodec(text, current);
    zu_winbox_windowcreatecharinputressource(w, "Value", "", 2, 1, 32, text, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 3, 14, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 99, 14, 0, 0, 0);
    for (;;) {
        if (hit(w, "Ok")) {
            result = current;
            break;
        }
        if (hit(w, "Cancel")) {
            result = given;
            zu_winbox_windowdisplay(w);
            break;
        }
        // The text is parsed when the field reports a change, then written back from the limited
        // number, so the user sees what will be stored: with a max of 1, "2.5" becomes 1.
        if (hit(w, "Value")) {
            current = clamp(zu_str_dectofloat(text));
            zu_str_floattodec(text, current);
        }
        zu_winbox_windowdisplay(w);
        if (wait(w) == -1) {
            result = current;
            break;
        }
    }
    *value = result;
    zu_winbox_windowkill(w);
}

void zu_winbox_stringmodify(const char *title, char *text, int posx, int posy)
{
    // Without the givenup test the empty answer from nextanswer would wipe the text. An empty
    // answer that was really queued does wipe it, unlike in the number dialogs.
    if (text == nullptr || givenup()) return;
    std::string answer;
    if (nextanswer(answer)) {
        // text must point to a full tstr, since up to that size is written.
        snprintf(text, sizeof(tstr), "%s", answer.c_str());
        return;
    }
    textdialog(title, text, posx, posy, false);
}

// Passwords hold at most 64 characters when answered from the queue.
void zu_winbox_passwordmodify(const char *title, char *text, int posx, int posy)
{
    // As in zu_winbox_stringmodify, giving up keeps the old text while a queued empty answer
    // clears it.
    if (text == nullptr || givenup()) return;
    std::string answer;
    if (nextanswer(answer)) {
        answer.resize(answer.size() < 64 ? answer.size() : 64);
        zu_str_copy(text, answer.c_str());
        return;
    }
    textdialog(title, text, posx, posy, true);
}

// Mask dialog ---------------------------------------------------------------

void zu_winbox_idmodify(const char *title, int32_t *id, int posx, int posy)
{
    if (id == nullptr) return;
    std::string answer;
    if (nextanswer(answer)) {
        long long v;
        // Base 0 also takes hexadecimal and octal, so "0xFF" is 255. The low 32 bits are kept
        // without limiting: 4294967295 sets every bit and becomes -1.
        if (number(answer, &v, 0)) *id = (int32_t)(uint32_t)v;
        return;
    }
    zu_twbwindow *w = dialogwindow(title, 130, 101, posx, posy);
    if (w == nullptr) return;
    // One copy is shared by the 32 check boxes, each bound to its own bit, so a single assignment
    // changes them together.
    int32_t copy = *id;
    for (int n = 0; n < 32; n++) {
        char name[4];
        snprintf(name, sizeof name, "%02d", n);
        // Four columns by eight rows: n = 13 is column 1, row 3, at 34, 32 with the mask 8192. The
        // shift is unsigned because bit 31 does not fit a signed int.
        zu_winbox_windowcreatecheckboxressource(w, name, name, 2 + 32 * (n % 4), 2 + 10 * (n / 4), (int32_t)(1u << n),
                                                0, &copy, 0);
    }
    zu_winbox_windowcreatelineressource(w, "Name", "", 2, 83, 128, 0);
    zu_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 1, 89, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 100, 89, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "None", "None", nullptr, 22, 89, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "All", "All", nullptr, 45, 89, 0, 0, 0);
    zu_winbox_windowcreatebuttonressource(w, "Invert", "Invert", nullptr, 64, 89, 0, 0, 0);
    do {
        zu_winbox_windowdisplay(w);
        if (hit(w, "Ok")) break;
        // Rebuilt on each pass because Invert needs the copy as it stands now. Cancel can use *id,
        // which is not written until the loop has ended.
        const struct {
            const char *button;
            int32_t value;
        } sets[] = {{"Cancel", *id}, {"None", 0}, {"All", -1}, {"Invert", ~copy}};
        for (const auto &s : sets)
            if (hit(w, s.button)) {
                // Cancel restores the mask but leaves the window open, unlike in zu_winbox_modify.
                copy = s.value;
                zu_winbox_windowdisplay(w);
            }
    } while (wait(w) != -1);
    *id = copy;
    zu_winbox_windowkill(w);
}

// Colour picker --------------------------------------------------------------

void zu_winbox_selectcolor(int32_t *alpha, int32_t *red, int32_t *green, int32_t *blue)
{
    if (alpha == nullptr || red == nullptr || green == nullptr || blue == nullptr) return;
    std::string answer;
    if (nextanswer(answer)) {
        // "alpha red green blue" in decimal; an empty answer keeps them.
        int a, r, g, b;
        // Either four numbers are read or nothing changes: "255 10 20" leaves the colour alone,
        // while "300 10 20 30" stores 255 for alpha.
        if (sscanf(answer.c_str(), "%d %d %d %d", &a, &r, &g, &b) == 4) {
            *alpha = clampint(a, 0, 255);
            *red = clampint(r, 0, 255);
            *green = clampint(g, 0, 255);
            *blue = clampint(b, 0, 255);
        }
        return;
    }
    // The picker brings its own picture and so bypasses dialogwindow; the same checks are repeated
    // here, plus one for the skin's picture.
    if (!zu_winbox_isinstalled() || zu_screen_getbuffer() == nullptr || ptr_twinbox.colorpck == nullptr) return;
    // target holds alpha, red, green, blue in that order, the order of the name tables below. The
    // limits are variables because the scrollers take their addresses.
    int32_t target[4] = {*alpha, *red, *green, *blue}, min = 0, max = 256;
    // A copy, because converting and resizing would otherwise alter the skin's own picture.
    zu_tbitmap *picture = zu_bitmap_copy(ptr_twinbox.colorpck);
    if (picture == nullptr) return;
    zu_bitmap_convert16(picture);
    // Twice the skin picture, but never smaller than the controls it holds
    // (they reach x 698 and y 418): a smaller skin would leave them outside
    // the window, drawn over a screen it does not put back.
    int sizex = 2 * zu_bitmap_getsizex(picture), sizey = 2 * zu_bitmap_getsizey(picture);
    // Each side is chosen by itself: a 300 x 220 skin doubles to 600 x 440 and ends as 700 x 440.
    zu_bitmap_changesize(picture, sizex > 700 ? sizex : 700, sizey > 420 ? sizey : 420);
    zu_twbwindow *w = zu_winbox_windowcreate("Select color", picture, nullptr, 0, -1, -1);
    if (w == nullptr) {
        zu_bitmap_free(picture);
        return;
    }
    const char *scrollers[4] = {"alpha0", "red0", "green0", "blue0"};
    const char *inputs[4] = {"Alpha", "Red", "Green", "Blue"};
    // The scrollers get the caller's own variables. There is no Ok or Cancel, and target is not
    // copied back at the end.
    int32_t *cursor[4] = {alpha, red, green, blue};
    for (int i = 0; i < 4; i++) {
        zu_winbox_windowcreatehscrollerressource(w, scrollers[i], scrollers[i], 215, 135 + 20 * i, &min, &max, 5,
                                                 cursor[i], &target[i], 0);
        // Shares target[i] with the scroller on the same row, so both controls work on one value.
        zu_winbox_windowcreateintinputressource(w, inputs[i], inputs[i], 300, 135 + 20 * i, 3, 0, 255, &target[i], 0);
    }
    // The press that opened the dialog is not a pick.
    zu_mouse_setleftbutton(2);
    int x, y;
    do {
        zu_winbox_windowdisplay(w);
        // Drawn after the window so that it lies on top. It shows the caller's colour, not target,
        // and is opaque whatever alpha is.
        zu_winbox_windowdrawbox(w, 368, 262, 28, 22, 255, *red, *green, *blue, 0, 255, 255, 255, 255);
        zu_mouse_displaydynamic();
        // Looked at between the input read and the event loop, which takes
        // the fresh press (state 1) for its own.
        int cx = zu_mouse_getposx() - zu_winbox_windowgetuserposx(w);
        // Made relative to the window for the area test alone; the pixel itself is read at the
        // screen position.
        int cy = zu_mouse_getposy() - zu_winbox_windowgetuserposy(w);
        // The excluded area covers the scrollers and number fields, so working them picks nothing.
        // A fresh press elsewhere, even outside the window, sets red, green and blue and leaves
        // alpha alone.
        if (zu_mouse_getleftbutton() == 1 && !(cx >= 400 && cx <= 698 && cy >= 254 && cy <= 418))
            zu_screen_getpixel(zu_mouse_getposx(), zu_mouse_getposy(), &target[1], &target[2], &target[3]);
    } while (zu_winbox_windowtestdynamic(w, &x, &y) != -1);
    zu_winbox_windowkill(w);
}

// System window --------------------------------------------------------------

void zu_winbox_system(void)
{
    std::string answer;
    // The window has nothing to answer, but it still uses up one entry, which keeps later answers
    // in step with their dialogs.
    if (nextanswer(answer)) return;
    // Declared outside both loops, like the texts below, because the window's fields refer to
    // them.
    tsystemfigures f;
    tstr version, machine, mode;
    // The outer loop builds a window and the inner one runs it. Screen and Consol leave the inner
    // loop, so the window is built anew, with the screen mode text read again.
    for (;;) {
        readfigures(f);
        const char *name = zu_velkoran_getname(), *system = zu_driver_getmachinename();
        snprintf(version, sizeof version, "%s", name != nullptr ? name : "");
        snprintf(machine, sizeof machine, "%s", system != nullptr ? system : "");
        snprintf(mode, sizeof mode, "%d * %d * %d", zu_screen_getsizex(), zu_screen_getsizey(),
                 zu_screen_getbitpixel());
        zu_twbwindow *w = systemwindow(f, version, machine, mode);
        if (w == nullptr) return;
        for (;;) {
            // Refreshes the figures behind the open window's fields just before they are drawn.
            readfigures(f);
            zu_winbox_windowdisplay(w);
            uint32_t total = zu_lowmem_gettotal();
            // systembar draws what its first number leaves over, so passing the used part gives a
            // bar of free memory. The third call likewise shows what was free at peak use.
            systembar(w, "Freememory", total - zu_lowmem_getfree(), total);
            systembar(w, "Largestblock", total - zu_lowmem_getlargest(), total);
            systembar(w, "Maxusedmemory", zu_lowmem_getmaxused(), zu_lowmem_gettotalmax());
            if (hit(w, "Ok")) {
                zu_winbox_windowkill(w);
                return;
            }
            if (hit(w, "Screen")) {
                // Killed before the chooser opens and the mode changes, so this window does not
                // live on into a different screen.
                zu_winbox_windowkill(w);
                int chosen = zu_winbox_screenselect(-1, -1);
                // -1 means no mode was chosen; the current one then stays and the window is simply
                // rebuilt.
                if (chosen != -1) zu_screen_setmode(0, 0, 0, chosen, "");
                break;
            }
            if (hit(w, "Consol")) {
                zu_winbox_windowkill(w);
                zu_winbox_consol(-1, -1);
                break;
            }
            if (wait(w) == -1) {
                zu_winbox_windowkill(w);
                return;
            }
        }
    }
}

// Screen-mode chooser ---------------------------------------------------------

int zu_winbox_screenselect(int posx, int posy)
{
    int n = zu_screen_getnbmode();
    for (int i = 0; i < n; i++) {
        tstr text;
        const char *driver = zu_screen_getmodedrivername(i);
        snprintf(text, sizeof text, "%d * %d * %d %s", zu_screen_getmodesizex(i), zu_screen_getmodesizey(i),
                 zu_screen_getmodebitpixel(i), driver != nullptr ? driver : "");
        // Entries are added in mode order with none left out, because zu_winbox_system passes the
        // number returned below to zu_screen_setmode as it is. Skipping or sorting modes here
        // would select the wrong one.
        zu_winbox_addselect(0, text, 0);
    }
    return zu_winbox_select("Select video mode", nullptr, nullptr, posx, posy, 1);
}
