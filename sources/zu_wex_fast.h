// The machine's run loop over decoded steps as a run in debug mode drives
// it (zu_wex_fastrun is the loop of a run outside debug mode).
#pragma once

// From the thread's instruction: 0 when the run has ended; 1 when a
// debugger stop is pending, 2 when the class has no steps, and the traced
// loop goes on from the thread's instruction.
int zu_wex_fastruntraced(void);
