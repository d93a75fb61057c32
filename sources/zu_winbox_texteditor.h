// Velkoran Zu window toolkit: the text editor window's own record, shared
// by the files that hold its commands. Callers outside the editor use
// zu_winbox_texteditor from zu_winbox.h.
#pragma once

#include "zu_winbox.h"

#define zu_winbox_texteditor_flagreadonly 0x1
#define zu_winbox_texteditor_flagselectonly 0x2

// A cell of the key queue that moves the cursor: the next two cells are
// the column and the line.
#define zu_winbox_texteditor_keymove 0x10000

// One open editor window. The cursor and scroll position live in the
// toolkit state (startupcursorx, startupcursory, editorshiftx,
// editorshifty), the clipboard too (nbtextbuffer, ptrtextbuffer).
struct ttexteditorstate {
    zu_twbtexteditor *document; // may be replaced; the caller gets it back
    zu_twinboxmenu *menu;       // owned by the window
    zu_twbwindow *window;
    int32_t flag; // selectonly implies readonly
    int32_t insertmode;
    int32_t anchorx; // -1, -1 without a selection
    int32_t anchory;
    int32_t blink;
    int32_t menucode; // of the last window test, 0 when none
    int32_t nbkeyqueue;
    int32_t *keyqueue; // keys and moves replayed before the keyboard
    int32_t targetx;   // scroller targets
    int32_t targety;
    int32_t nbcharx; // text area in characters
    int32_t nbchary;
    int32_t vmin; // the scrollers' ranges, bound to their controls
    int32_t vmax;
    int32_t hmin;
    int32_t hmax;
    tstr findtext;
    tstr replacetext;
    int32_t wordonly;
    int32_t matchcase;
    tstr password; // wiped when the window closes
    tstr filename;
    tstr status;
    int32_t closing; // set by a command that closes the window
    int32_t result;  // the editor's answer once closing
};

// 1 in read-only (and select-only) mode.
int zu_winbox_texteditorisreadonly(ttexteditorstate *editor);
// Queues a key, or a cursor move (column, line) replayed as one step.
void zu_winbox_texteditorpushkey(ttexteditorstate *editor, int key);
void zu_winbox_texteditorpushmove(ttexteditorstate *editor, int x, int y);
// Puts the cursor at column x of line y; the scroller targets follow.
void zu_winbox_texteditorsetcursor(ttexteditorstate *editor, int x, int y);
// 1 when the menu code or the function key picks one of this menu's items.
int zu_winbox_texteditoritem(ttexteditorstate *editor, int key, const char *title, const char *item, int fkey);
// Asks to close the window with this result (select-only click, Exit).
void zu_winbox_texteditorclose(ttexteditorstate *editor, int result);

// The editor's window without its loop: open answers null when it cannot
// open (no document, no toolkit, no memory); draw draws what one pass
// shows; finish closes the window, packs the document, hands it back and
// answers the editor's result. The modal zu_winbox_texteditor runs passes
// between the two.
ttexteditorstate *zu_winbox_texteditoropen(const char *title, zu_twbtexteditor *document, int posx, int posy,
                                           int nbcharx, int nbchary, int flag);
void zu_winbox_texteditordraw(ttexteditorstate *editor);
int zu_winbox_texteditorfinish(ttexteditorstate *editor, zu_twbtexteditor **document);

// The innermost open editor, null when none.
ttexteditorstate *zu_winbox_texteditorcurrent(void);

// Length of a line of the document, 0 outside it.
int zu_winbox_texteditorlinelength(ttexteditorstate *editor, int line);
// The selected columns [from, to) of a line; equal when none is.
void zu_winbox_texteditorselectedcolumns(ttexteditorstate *editor, int line, int *from, int *to);
// Handles the pass's key, else the command its menu code or function key
// picks, else a click into the text. 0 when the pass ran a jump that the
// select-only pointer tracking must not undo.
int zu_winbox_texteditorhandle(ttexteditorstate *editor, int key);

// The File, Bitmap, Wex and Plugin commands: runs the one that the menu
// code (editor->menucode) or the function key picks and returns 1, else 0.
int zu_winbox_texteditorcommand(ttexteditorstate *editor, int key);
