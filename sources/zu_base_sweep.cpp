// Velkoran Zu levels: cylinder and sphere sweeps through event boxes, the
// world and the actors.
#include "zu_base.h"

int zu_base_testcol3dcylinder(zu_tbase *, int32_t, float, float, float, float, float *, float *, float *, float *,
                              float *, float *, int32_t)
{
    return 0;
}

int zu_base_testcol3dsphere(zu_tbase *, int32_t, float, float, float, float, float *, float *, float *, float *,
                            float *, float *, int32_t)
{
    return 0;
}
