// Velkoran Zu picture editor. Only its entry exists so far: the editor
// itself comes with the editor desktop.
#pragma once

struct zu_tbitmap;

// Runs the picture editor on the picture until the user leaves it; the
// edited picture. Until the editor exists it hands the picture back as it
// came.
zu_tbitmap *zu_kesta_main(zu_tbitmap *picture);
