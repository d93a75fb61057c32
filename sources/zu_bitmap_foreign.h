// Velkoran Zu pictures: the foreign readers' row conversion, for tests.
#pragma once

// Whether the TGA and BMP readers convert rows with the processor's wider
// vector instructions where it has them (1, the default) or with the plain
// loops only (0); both give the same pixels. Returns the previous setting.
int zu_bitmap_setwiderows(int on);
